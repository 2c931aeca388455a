#pragma once
// One SVG file (plain or gzip-compressed .svgz) opened with librsvg, whose
// elements can be drawn one at a time into RGBA pixels of any size. The only
// code that includes librsvg and cairo.
//
// Lifetime: the document is parsed once in Open and kept until the object is
// destroyed. Not thread-safe; the app uses it from the main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace art {

// An area of the document, in its own units (its viewport, y down).
struct SvgArea {
    double x = 0, y = 0, width = 0, height = 0;
};

class SvgDocument {
public:
    SvgDocument() = default;
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    // Parses the file; false with the reason when it is missing or not SVG.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return handle_ != nullptr; }

    // Whether an element with this id (without '#') exists.
    bool HasElement(const std::string& id) const;
    // Where the element draws in the document (its ink, every transform
    // applied); false when it is missing or draws nothing.
    bool ElementArea(const std::string& id, SvgArea& area) const;
    // Draws the element alone with the document's transforms, the area
    // stretched over width x height pixels, nothing outside `clip` (document
    // units; an empty clip cuts nothing but the area). RGBA with straight
    // alpha, rows top to bottom. False (rgba left empty) when the element is
    // missing or the size is out of range.
    bool Render(const std::string& id, const SvgArea& area, int width, int height, std::vector<uint8_t>& rgba,
                const SvgArea& clip = {}) const;

private:
    void* handle_ = nullptr;  // RsvgHandle*
    SvgArea viewport_;
};

}  // namespace art
