/*
 * Turns UTF-8 text into white-on-transparent SDL surfaces and measures it, mixing several font
 * files within one line. Text is wrapped into lines, each line is cut into directional runs, and
 * each run is cut further wherever the font has to change; measuring and drawing both use that
 * same cutting, so their widths follow from the same pieces. The opened fonts are shared through
 * one cache that lives from Open to Close, and outside that span no font is handed out. Direction
 * and script are set on the shared font object, so they must be set again before each use.
 */
#include "engine/sdl/SdlText.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Log.h"
#include "engine/sdl/BidiText.h"

namespace engine::sdl {

namespace {

// Covers more than letters: the first range also holds the Arabic comma, the Arabic question mark
// and the Persian digits, so a run of only those also asks for the Persian faces first.
bool IsArabicScript(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

// Spaces, control characters and the zero-width marks U+200B to U+200F (the non-joiner common in
// Persian among them) draw nothing themselves, so a font without them still counts as covering the
// text.
bool NeedsGlyph(char32_t c) { return c > 0x20 && c != 0x7F && !(c >= 0x200B && c <= 0x200F); }

int PixelSize(float fontSize) { return std::max(1, int(std::lround(fontSize))); }

// The caller owns the result, which is null when SDL cannot create it. A zero width or height
// becomes 1, so an empty line still yields a surface. Pixels start as white with zero alpha, so
// areas no glyph covers have the same colour as the glyphs.
SDL_Surface* NewSurface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_RGBA32);
    if (s) SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 0));
    return s;
}

}  // namespace

// Open tests the fonts against this list; a gap only leads to a warning, not to a failed start.
const char* const SdlText::kGameCharacters =
    "ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهیآءئ"
    "۰۱۲۳۴۵۶۷۸۹0123456789"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    "♠♥♦♣.,:;!?()+-%…«»،؟";

SdlText::~SdlText() { Close(); }

// Only the regular font is required. Reopening first drops all fonts of the previous set, so font
// pointers obtained earlier are invalid afterwards.
bool SdlText::Open(const FontFiles& files, std::string& error) {
    Close();
    if (TTF_Init() != 0) {
        error = std::string("SDL2_ttf could not start: ") + TTF_GetError();
        return false;
    }
    // Set right after the start so that Close, also on the failure path below, balances TTF_Init
    // with exactly one TTF_Quit.
    ttfStarted_ = true;
    files_.clear();
    files_.push_back(files.regular);
    files_.push_back(files.bold);
    files_.push_back(files.persian);
    files_.push_back(files.persianBold);
    for (const std::string& f : files.fallbacks) files_.push_back(f);
    // Must come before the first Font call, which returns null while this is false.
    open_ = true;
    if (!Font(0, 16)) {
        // The message is built before Close, whose own library calls come after the error text has
        // been read.
        error = "font " + files.regular + " could not be opened: " + TTF_GetError();
        Close();
        return false;
    }
    for (size_t i = 1; i < files_.size(); ++i) {
        if (files_[i].empty()) continue;
        if (!Font(i, 16)) {
            Log::Warning("[ui::Text] font " + files_[i] + " could not be opened; going on without it");
            // The name is emptied rather than removed: the other methods address fonts by
            // position, and erasing an entry would shift the bold, Persian and fallback indices.
            files_[i].clear();
        }
    }
    // The game's texts are Persian with Latin, both kinds of digits and the
    // suit symbols; say at once when the fonts cannot draw them all.
    std::vector<char32_t> missing = MissingGlyphs(kGameCharacters);
    if (!missing.empty())
        Log::Warning("[ui::Text] the fonts lack " + std::to_string(missing.size()) +
                     " of the game's characters; they will be drawn as nothing");
    return true;
}

// Fonts have to be closed before TTF_Quit shuts the library down. Calling this twice is harmless,
// since the cache is then empty and the flag cleared.
void SdlText::Close() {
    for (auto& entry : fonts_) TTF_CloseFont(entry.second);
    fonts_.clear();
    if (ttfStarted_) TTF_Quit();
    ttfStarted_ = false;
    open_ = false;
}

// The cache keeps ownership, so callers must not close the font, and the pointer lasts until
// Close. A failed open is not remembered and is tried again on the next call.
TTF_Font* SdlText::Font(size_t fileIndex, int size) {
    if (!open_ || fileIndex >= files_.size() || files_[fileIndex].empty()) return nullptr;
    auto key = std::make_pair(fileIndex, size);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(files_[fileIndex].c_str(), size);
    if (font) fonts_[key] = font;
    return font;
}

// Font list indices: 0 regular, 1 bold, 2 Persian, 3 Persian bold, then the fallbacks.
std::vector<size_t> SdlText::FontOrder(bool bold, bool persian) const {
    // Earlier entries win. With one fallback, bold Persian text gives 3, 2, 1, 0, 4 and plain
    // Latin text gives 0, 4; the Persian faces are not tried for text without Arabic script.
    std::vector<size_t> order;
    if (persian && bold) order.push_back(3);
    if (persian) order.push_back(2);
    if (bold) order.push_back(1);
    order.push_back(0);
    for (size_t i = 4; i < files_.size(); ++i) order.push_back(i);
    return order;
}

// Returns the first font in preference order that has every visible character of [begin, end), or
// null. One Arabic-script character is enough to put the Persian faces first. A range of only
// spaces takes the first font that opens.
TTF_Font* SdlText::Covering(const std::vector<char32_t>& cps, size_t begin, size_t end, int size, bool bold) {
    bool persian = false;
    for (size_t i = begin; i < end && !persian; ++i) persian = IsArabicScript(cps[i]);
    for (size_t index : FontOrder(bold, persian)) {
        TTF_Font* font = Font(index, size);
        if (!font) continue;
        bool all = true;
        for (size_t i = begin; i < end && all; ++i)
            all = !NeedsGlyph(cps[i]) || TTF_GlyphIsProvided32(font, Uint32(cps[i]));
        if (all) return font;
    }
    return nullptr;
}

TTF_Font* SdlText::PersianFont(int size, bool bold) {
    TTF_Font* face = bold ? Font(3, size) : nullptr;
    return face ? face : Font(2, size);
}

TTF_Font* SdlText::MainFont(int size, bool bold) {
    TTF_Font* main = bold ? Font(1, size) : nullptr;
    return main ? main : Font(0, size);
}

// Lists each missing character once, in order of first appearance. The size 16 is arbitrary here,
// because which glyphs a font has does not depend on its size.
std::vector<char32_t> SdlText::MissingGlyphs(const std::string& text, bool bold) {
    std::vector<char32_t> missing;
    for (char32_t c : BidiText::Decode(text)) {
        if (!NeedsGlyph(c)) continue;
        bool found = false;
        for (size_t i = 0; i < files_.size() && !found; ++i) {
            // Bold faces count only for bold text, and the regular face is left out for bold text
            // when a bold file is named.
            if ((i == 1 || i == 3) && !bold) continue;
            if (i == 0 && bold && !files_[1].empty()) continue;
            TTF_Font* font = Font(i, 16);
            found = font && TTF_GlyphIsProvided32(font, Uint32(c));
        }
        if (!found && std::find(missing.begin(), missing.end(), c) == missing.end()) missing.push_back(c);
    }
    return missing;
}

void SdlText::ReportMissing(const std::vector<char32_t>& cps) {
    for (char32_t c : cps) {
        // Characters already reported are skipped, so text drawn every frame does not fill the
        // log.
        if (!NeedsGlyph(c) || reported_.count(c)) continue;
        bool found = false;
        for (size_t i = 0; i < files_.size() && !found; ++i) {
            TTF_Font* font = Font(i, 16);
            found = font && TTF_GlyphIsProvided32(font, Uint32(c));
        }
        if (found) continue;
        reported_.insert(c);
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
        Log::Warning(std::string("[ui::Text] no font has a glyph for ") + code + "; it is drawn as nothing");
    }
}

// Returns the pieces in left-to-right screen order, each with the font to draw it in, so callers
// can simply add up widths or place them side by side.
std::vector<SdlText::ShapedRun> SdlText::Runs(const std::string& line, int size, bool bold, bool rightToLeft) {
    std::vector<ShapedRun> out;
    for (const BidiRun& run : BidiText::VisualRuns(line, rightToLeft)) {
        std::vector<char32_t> cps = BidiText::Decode(run.text);
        TTF_Font* whole = Covering(cps, 0, cps.size(), size, bold);
        // A Persian run keeps the Persian face for its letters even when a
        // sign in it (an ellipsis, say) must come from another font.
        bool persian = std::any_of(cps.begin(), cps.end(), IsArabicScript);
        TTF_Font* face = persian ? PersianFont(size, bold) : nullptr;
        // One font for the whole run is taken only if the run has no Arabic script, no Persian
        // face is available, or that font is the Persian face itself. Otherwise a fallback that
        // covers everything would replace the Persian face for the letters too.
        if (whole && (!face || whole == face)) {
            out.push_back(ShapedRun{run.text, run.rightToLeft, whole});
            continue;
        }
        // No one font has the whole run: split it where the font must
        // change, each piece in the first font that has its characters.
        std::vector<ShapedRun> pieces;
        size_t start = 0;
        TTF_Font* current = nullptr;
        for (size_t i = 0; i < cps.size(); ++i) {
            if (!NeedsGlyph(cps[i])) continue;  // spaces stay with the piece they are in
            // Each character is judged alone, so an ellipsis inside a Persian run is looked up in
            // the regular font order.
            TTF_Font* font = Covering(cps, i, i + 1, size, bold);
            if (!font) {
                ReportMissing({cps[i]});
                font = MainFont(size, bold);
            }
            // Letters at 0 to 3, a space at 4, an ellipsis at 5 in another font and letters from 6
            // give the pieces [0,5), [5,6) and [6,end).
            if (current && font != current) {
                pieces.push_back(ShapedRun{BidiText::Encode(cps, start, i), run.rightToLeft, current});
                start = i;
            }
            current = font;
        }
        // The last piece is still open when the loop ends. A run without visible characters never
        // set a font and takes the main one.
        pieces.push_back(ShapedRun{BidiText::Encode(cps, start, cps.size()), run.rightToLeft,
                                   current ? current : MainFont(size, bold)});
        // A right-to-left run reads from the right: its first piece is placed last.
        if (run.rightToLeft) std::reverse(pieces.begin(), pieces.end());
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

// Needed before each measuring or drawing call: fonts are cached and shared, so one still carries
// the direction and script of the run it was last used for.
void SdlText::Prepare(TTF_Font* font, const ShapedRun& run) {
    bool arabic = false;
    for (char32_t c : BidiText::Decode(run.text)) arabic = arabic || IsArabicScript(c);
    TTF_SetFontDirection(font, run.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(font, arabic ? "Arab" : (run.rightToLeft ? "Hebr" : "Latn"));
}

int SdlText::LineWidth(const std::string& line, float fontSize, bool bold, bool rightToLeft) {
    int total = 0;
    for (const ShapedRun& run : Runs(line, PixelSize(fontSize), bold, rightToLeft)) {
        if (!run.font) continue;
        Prepare(run.font, run);
        int w = 0, h = 0;
        if (TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h) == 0) total += w;
    }
    return total;
}

// The distance from one line to the next, from the main font alone; without any font the pixel
// size stands in.
int SdlText::LineHeight(float fontSize, bool bold) {
    TTF_Font* font = Font(bold ? 1 : 0, PixelSize(fontSize));
    if (!font) font = Font(0, PixelSize(fontSize));
    return font ? TTF_FontLineSkip(font) : PixelSize(fontSize);
}

// Measures the text as a single line in the regular weight, without wrapping.
ui::Vector2 SdlText::Measure(const std::string& text, float fontSize) {
    return {float(LineWidth(text, fontSize, false, BidiText::StartsRightToLeft(text))),
            float(LineHeight(fontSize, false))};
}

namespace {

// The first and last rows of a surface with any ink; false when it has none.
bool InkRows(SDL_Surface* s, int& top, int& bottom) {
    top = -1;
    bottom = -1;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // The pitch counts bytes and may exceed width times 4, so the row is found in bytes before
        // the cast to pixels.
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        bool ink = false;
        for (int x = 0; x < s->w && !ink; ++x) ink = (row[x] & s->format->Amask) != 0;
        if (ink) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return top >= 0;
}

}  // namespace

SDL_Surface* SdlText::RenderLine(const std::string& line, int size, bool bold, bool rightToLeft) {
    // Every piece stands on one baseline in the main font's line box, grown
    // only where a piece's letters reach past it: a face with taller metrics
    // (Noto Sans Arabic reserves far more height than its letters use) keeps
    // the main font's layout.
    struct Part {
        SDL_Surface* surface;
        int ascent;
    };
    // Without a main font the box is estimated from the size: 16 gives 16 rows above the baseline
    // and 4 below.
    TTF_Font* main = MainFont(size, bold);
    int ascent = main ? TTF_FontAscent(main) : size;
    int descent = main ? TTF_FontHeight(main) - ascent : size / 4;
    std::vector<Part> parts;
    int width = 0;
    for (const ShapedRun& run : Runs(line, size, bold, rightToLeft)) {
        if (!run.font) continue;
        Prepare(run.font, run);
        SDL_Surface* s = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) continue;  // a run of spaces only renders nothing on some versions
        parts.push_back(Part{s, TTF_FontAscent(run.font)});
        width += s->w;
    }
    int lineAscent = ascent, lineDescent = descent;
    for (const Part& p : parts) {
        // A piece with the main font's own ascent and height cannot reach past the box, so its
        // pixels need not be scanned.
        if (main && TTF_FontAscent(main) == p.ascent && TTF_FontHeight(main) == p.surface->h) continue;
        int top = 0, bottom = 0;
        if (!InkRows(p.surface, top, bottom)) continue;
        // Example: the main font has ascent 20 and descent 6. A piece with ascent 30 and ink in
        // rows 8 to 33 needs 30 - 8 = 22 above the baseline and 34 - 30 = 4 below, so the line
        // becomes 22 + 6 = 28 rows high.
        lineAscent = std::max(lineAscent, p.ascent - top);
        lineDescent = std::max(lineDescent, bottom + 1 - p.ascent);
    }
    SDL_Surface* out = NewSurface(width, lineAscent + lineDescent);
    int x = 0;
    for (const Part& p : parts) {
        if (out) {
            SDL_SetSurfaceBlendMode(p.surface, SDL_BLENDMODE_NONE);
            // Puts the piece's baseline on the line's. In the example above y is 22 - 30 = -8; the
            // blit clips the 8 blank rows and the ink starts at row 0.
            SDL_Rect dst{x, lineAscent - p.ascent, p.surface->w, p.surface->h};
            SDL_BlitSurface(p.surface, nullptr, out, &dst);
        }
        x += p.surface->w;
        // Freed even when the line surface could not be created, since the pieces belong to this
        // method.
        SDL_FreeSurface(p.surface);
    }
    return out;
}

std::vector<std::string> SdlText::WrapLines(const std::string& text, int size, bool bold, bool rightToLeft,
                                            float wrapWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Without a wrap width only the newlines split the text.
        if (wrapWidth <= 0) {
            lines.push_back(paragraph);
        } else {
            // Greedy: add words while the line still fits; a single word wider
            // than the box stands on its own line.
            std::string current;
            size_t pos = 0;
            // The <= lets an empty paragraph through once, so a blank line in the text is kept as
            // an empty line.
            while (pos <= paragraph.size()) {
                size_t space = paragraph.find(' ', pos);
                std::string word = paragraph.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
                std::string candidate = current.empty() ? word : current + " " + word;
                // If "one two" is 70 wide and "one two three" 120, a width of 80 stores "one two"
                // and starts the next line with "three". The whole candidate is measured again
                // because shaping and font changes can make its width differ from the sum of its
                // words.
                if (!current.empty() && LineWidth(candidate, float(size), bold, rightToLeft) > wrapWidth) {
                    lines.push_back(current);
                    current = word;
                } else {
                    current = candidate;
                }
                if (space == std::string::npos) break;
                pos = space + 1;
            }
            lines.push_back(current);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The caller owns the returned surface. Null comes back for empty text, before Open, or when no
// line could be rendered.
SDL_Surface* SdlText::RenderBlock(const std::string& text, float fontSize, bool bold, bool rightToLeft,
                                  float wrapWidth, int horizontal) {
    if (!open_ || text.empty()) return nullptr;
    int size = PixelSize(fontSize);
    std::vector<SDL_Surface*> lines;
    int width = 0;
    int skip = LineHeight(fontSize, bold);
    for (const std::string& line : WrapLines(text, size, bold, rightToLeft, wrapWidth)) {
        SDL_Surface* s = RenderLine(line, size, bold, rightToLeft);
        if (!s) continue;
        width = std::max(width, s->w);
        lines.push_back(s);
    }
    if (lines.empty()) return nullptr;
    // A line drawn taller than the skip (a face with a larger ascent) pushes the next one down.
    int height = 0;
    for (size_t i = 0; i < lines.size(); ++i) height += i + 1 < lines.size() ? std::max(skip, lines[i]->h) : lines[i]->h;
    SDL_Surface* out = NewSurface(width, height);
    int y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        SDL_Surface* s = lines[i];
        if (out) {
            // 0 is left, 1 centred and any other value right, whatever the text direction: a line
            // of 60 in a block of 100 starts at 0, 20 or 40.
            int x = horizontal == 0 ? 0 : horizontal == 1 ? (width - s->w) / 2 : width - s->w;
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_Rect dst{x, y, s->w, s->h};
            SDL_BlitSurface(s, nullptr, out, &dst);
        }
        // Must advance by the same rule as the height sum above, or the last lines would be cut
        // off or leave a gap.
        y += std::max(skip, s->h);
        SDL_FreeSurface(s);
    }
    return out;
}

}  // namespace engine::sdl
