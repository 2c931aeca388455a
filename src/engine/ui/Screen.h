#pragma once
// The size of the screen (the window's drawable area) in pixels. The window
// sets it every frame; headless runs and tests set it themselves.
namespace engine::ui {

class Screen {
public:
    static int Width() { return width_; }
    static int Height() { return height_; }
    static void SetSize(int width, int height) {
        width_ = width > 0 ? width : 1;
        height_ = height > 0 ? height : 1;
    }

private:
    static inline int width_ = 1080;
    static inline int height_ = 1920;
};

}  // namespace engine::ui
