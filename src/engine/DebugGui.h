#pragma once
// An immediate-mode debug GUI: code that wants an overlay calls it every frame
// to draw boxes, labels and buttons at pixel rectangles; a button reports a
// click by returning true from the call that draws it. Nothing is kept
// between frames.
//
// Layout: BeginBox(rect) draws a box and starts a column inside it; Label,
// Space and Button then stack top to bottom inside the box, each as wide as
// the box minus its padding, until EndBox. Without an open box they stack
// from the top-left corner of the screen. The font size applies to every
// control drawn after it is set.
//
// Coordinates are window pixels, origin top-left, y downwards.
//
// A window implementation derives from DebugGui and supplies the three
// drawing calls (DrawBox, DrawLabel, DrawButton); DrawButton returns true when
// the pointer was pressed and released inside that rectangle since the
// previous frame. RecordingDebugGui (below) is the implementation for tests.
#include <string>
#include <vector>

namespace engine {

struct GuiRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const GuiRect&) const = default;
};

class DebugGui {
public:
    static constexpr float kPadding = 4;    // inside a box, on every side
    static constexpr float kGap = 2;        // between stacked controls
    static constexpr float kLabelExtra = 8; // label height = font size + this

    virtual ~DebugGui() = default;

    void SetFontSize(int pixels) { fontSize_ = pixels > 0 ? pixels : 1; }
    int FontSize() const { return fontSize_; }

    void BeginBox(const GuiRect& rect);
    void EndBox();
    void Label(const std::string& text);
    // Empty vertical space of `pixels`.
    void Space(float pixels);
    // A button `height` pixels tall; true when it was clicked.
    bool Button(const std::string& text, float height);

protected:
    virtual void DrawBox(const GuiRect& rect, int fontSize) = 0;
    virtual void DrawLabel(const GuiRect& rect, const std::string& text, int fontSize) = 0;
    virtual bool DrawButton(const GuiRect& rect, const std::string& text, int fontSize) = 0;
    // Called for Space; nothing to draw in a window.
    virtual void DrawSpace(const GuiRect& rect) { (void)rect; }

private:
    // The next control's rectangle, `height` tall; moves the cursor past it.
    GuiRect NextRect(float height);

    int fontSize_ = 12;
    bool inBox_ = false;
    GuiRect area_{0, 0, 300, 0};
    float cursorY_ = 0;
};

// Records every call and answers buttons from a list of presses (tests).
class RecordingDebugGui : public DebugGui {
public:
    enum class Kind { Box, Label, Space, Button };
    struct Call {
        Kind kind;
        GuiRect rect;
        std::string text;  // empty for Box and Space
        int fontSize = 0;
    };

    // The next button drawn with exactly this text reports a click (once).
    void PressButton(const std::string& text) { presses_.push_back(text); }

    const std::vector<Call>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    // The first recorded call of that kind and text, or nullptr.
    const Call* Find(Kind kind, const std::string& text) const;
    bool HasLabel(const std::string& text) const { return Find(Kind::Label, text) != nullptr; }
    bool HasButton(const std::string& text) const { return Find(Kind::Button, text) != nullptr; }

protected:
    void DrawBox(const GuiRect& rect, int fontSize) override;
    void DrawLabel(const GuiRect& rect, const std::string& text, int fontSize) override;
    bool DrawButton(const GuiRect& rect, const std::string& text, int fontSize) override;
    void DrawSpace(const GuiRect& rect) override;

private:
    std::vector<Call> calls_;
    std::vector<std::string> presses_;
};

}  // namespace engine
