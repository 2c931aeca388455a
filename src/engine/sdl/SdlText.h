#pragma once
// Text through SDL2_ttf with HarfBuzz. Each line is split into directional runs
// (BidiText); each run is shaped in its own direction and script (RTL and
// "Arab" for Persian) and the runs are placed left to right in visual order.
// SDL2_ttf draws nothing for a glyph its font lacks, so every run is given the
// first font of the list that covers all its characters; a run no single font
// covers is split where the font must change. Persian runs try the Persian
// face first (when one is given). Characters no font covers are reported
// once each.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/DrawList.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine::sdl {

struct FontFiles {
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Tried in order for runs the main font cannot draw.
    std::vector<std::string> fallbacks = {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"};
    // Runs of Persian (Arabic script) are drawn in these first when they
    // cover the run; empty: the main font.
    std::string persian;
    std::string persianBold;
};

class SdlText : public ui::TextMeasurer {
public:
    SdlText() = default;
    ~SdlText() override;
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    // Starts SDL2_ttf and checks that the regular font opens; false with a
    // reason otherwise. A missing bold or fallback font is logged and skipped.
    bool Open(const FontFiles& files, std::string& error);
    void Close();
    bool IsOpen() const { return open_; }

    // Renders a block of text, white on transparent, lines broken at '\n' and,
    // when wrapWidth > 0, between words so no line is wider than wrapWidth.
    // Each line is aligned inside the block by horizontal (0 left, 1 centre,
    // 2 right). The caller frees the surface; nullptr for empty text.
    SDL_Surface* RenderBlock(const std::string& text, float fontSize, bool bold, bool rightToLeft, float wrapWidth,
                             int horizontal);
    // Width and height in pixels of one line as RenderBlock draws it.
    ui::Vector2 Measure(const std::string& text, float fontSize) override;
    int LineWidth(const std::string& line, float fontSize, bool bold, bool rightToLeft);
    int LineHeight(float fontSize, bool bold);

    // The characters the game's texts use; Open checks the fonts cover them.
    static const char* const kGameCharacters;

    // Code points of the text that no font of the list has a glyph for
    // (spaces and control characters are not checked).
    std::vector<char32_t> MissingGlyphs(const std::string& text, bool bold = false);

private:
    struct ShapedRun {
        std::string text;
        bool rightToLeft;
        TTF_Font* font;
    };
    TTF_Font* Font(size_t fileIndex, int size);
    std::vector<ShapedRun> Runs(const std::string& line, int size, bool bold, bool rightToLeft);
    std::vector<size_t> FontOrder(bool bold, bool persian) const;
    // The first font with glyphs for cps[begin, end); nullptr when none has them all.
    TTF_Font* Covering(const std::vector<char32_t>& cps, size_t begin, size_t end, int size, bool bold);
    TTF_Font* MainFont(int size, bool bold);
    // The Persian face (bold when asked and there is one); nullptr without one.
    TTF_Font* PersianFont(int size, bool bold);
    static void Prepare(TTF_Font* font, const ShapedRun& run);
    SDL_Surface* RenderLine(const std::string& line, int size, bool bold, bool rightToLeft);
    std::vector<std::string> WrapLines(const std::string& text, int size, bool bold, bool rightToLeft,
                                       float wrapWidth);
    void ReportMissing(const std::vector<char32_t>& cps);

    bool open_ = false;
    bool ttfStarted_ = false;
    // Index 0 regular, 1 bold (may be empty), then fallbacks.
    std::vector<std::string> files_;
    std::map<std::pair<size_t, int>, TTF_Font*> fonts_;
    std::set<char32_t> reported_;
};

}  // namespace engine::sdl
