#pragma once
// Filled shapes on an Bitmap, antialiased by 4 x 4 supersampling. Every shape is
// an inside test over a bounding box, so new shapes need only a predicate.
#include <functional>
#include <vector>

#include "art/Bitmap.h"

namespace art {

struct Point {
    float x = 0, y = 0;
};

class Painter {
public:
    using Inside = std::function<bool(float x, float y)>;

    // With a scale, shapes are given in the units of a drawing `scale` times
    // smaller than the image: the same drawing at any resolution.
    explicit Painter(Bitmap& image, float scale = 1.0f) : image_(image), scale_(scale) {}

    // Fills the pixels of the box [x0, x1) x [y0, y1) where inside holds.
    void FillShape(float x0, float y0, float x1, float y1, const Inside& inside, Rgba colour);

    void FillRect(float x, float y, float w, float h, Rgba colour);
    void FillRoundedRect(float x, float y, float w, float h, float radius, Rgba colour);
    void FillCircle(float cx, float cy, float radius, Rgba colour);
    void FillEllipse(float cx, float cy, float rx, float ry, Rgba colour);
    void FillRing(float cx, float cy, float outer, float inner, Rgba colour);
    void FillPolygon(const std::vector<Point>& points, Rgba colour);
    // A straight stroke of the given width between two points.
    void FillLine(Point a, Point b, float width, Rgba colour);
    // Top colour to bottom colour over the whole image.
    void VerticalGradient(Rgba top, Rgba bottom);

    Bitmap& Target() { return image_; }

private:
    void FillPixels(float x0, float y0, float x1, float y1, const Inside& inside, Rgba colour);

    Bitmap& image_;
    float scale_ = 1.0f;
};

Rgba Mix(Rgba a, Rgba b, float t);

}  // namespace art
