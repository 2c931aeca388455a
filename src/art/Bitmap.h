#pragma once
// A plain RGBA image in memory, 8 bits per channel, rows top to bottom. The
// generated art is made as these and handed to the renderer as textures.
#include <cstdint>
#include <vector>

namespace art {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Rgba fill = {0, 0, 0, 0});

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    Rgba At(int x, int y) const;
    void Set(int x, int y, Rgba colour);
    // Draws colour over the pixel with the given coverage (0..1), alpha-blended.
    void Blend(int x, int y, Rgba colour, float coverage);
    void Fill(Rgba colour);

    // The pixels as bytes R, G, B, A per pixel, row after row.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> bytes_;
};

}  // namespace art
