/*
 * Turns shapes into antialiased pixels. Each shape method builds a bounding box and an inside test
 * and hands both to FillShape, which converts drawing units to image pixels. FillPixels then
 * samples the test and blends the colour by coverage, touching a pixel at most once per shape, so
 * a translucent shape does not darken itself. The vertical gradient bypasses this path and works
 * on image rows directly.
 */
#include "art/Painter.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {
constexpr int kSamples = 4;
}

Rgba Mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The subtraction is done in int, so a falling channel works too: 200 towards 100 at t = 0.25
    // gives 175. With t clamped, the result stays between the two inputs and fits a byte.
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

void Painter::FillShape(float x0, float y0, float x1, float y1, const Inside& inside, Rgba colour) {
    if (scale_ == 1.0f) return FillPixels(x0, y0, x1, y1, inside, colour);
    const float s = scale_;
    // The box is scaled up and each sample scaled back, so the inside test still sees drawing
    // units. At scale 2 a box edge at 5 becomes pixel 10, and a sample at 20.125 is tested at
    // 10.0625.
    FillPixels(x0 * s, y0 * s, x1 * s, y1 * s, [&](float x, float y) { return inside(x / s, y / s); }, colour);
}

void Painter::FillPixels(float x0, float y0, float x1, float y1, const Inside& inside, Rgba colour) {
    // Rounding outwards keeps partly covered edge pixels: a box from 2.3 to 5.1 visits pixels 2 to
    // 5. Clipping to the image leaves the loops empty for a shape wholly outside it.
    int px0 = std::max(0, int(std::floor(x0)));
    int py0 = std::max(0, int(std::floor(y0)));
    int px1 = std::min(image_.Width(), int(std::ceil(x1)));
    int py1 = std::min(image_.Height(), int(std::ceil(y1)));
    for (int py = py0; py < py1; ++py) {
        for (int px = px0; px < px1; ++px) {
            // Four corner samples first: a pixel wholly in or out of the shape
            // (most of them) needs no more. Shapes here are never thinner than
            // a pixel and a half, so no shape slips between the corners.
            int corners = 0;
            for (float cy : {0.125f, 0.875f})
                for (float cx : {0.125f, 0.875f}) corners += inside(px + cx, py + cy) ? 1 : 0;
            if (corners == 0) continue;
            if (corners == 4) {
                image_.Blend(px, py, colour, 1.0f);
                continue;
            }
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    float x = px + (sx + 0.5f) / kSamples;
                    float y = py + (sy + 0.5f) / kSamples;
                    if (inside(x, y)) ++hits;
                }
            }
            // Six hits of sixteen blend the colour at 0.375.
            if (hits > 0) image_.Blend(px, py, colour, float(hits) / (kSamples * kSamples));
        }
    }
}

void Painter::FillRect(float x, float y, float w, float h, Rgba colour) {
    // The far edges are excluded, so rectangles that share an edge never both claim the same
    // sample.
    FillShape(x, y, x + w, y + h, [&](float px, float py) { return px >= x && px < x + w && py >= y && py < y + h; },
              colour);
}

void Painter::FillRoundedRect(float x, float y, float w, float h, float radius, Rgba colour) {
    // Limited to half the shorter side; a larger radius would give the clamps below a lower bound
    // above their upper one.
    radius = std::min({radius, w / 2, h / 2});
    FillShape(x, y, x + w, y + h,
              [&](float px, float py) {
                  if (px < x || px >= x + w || py < y || py >= y + h) return false;
                  // (cx, cy) is the nearest point of the rectangle inset by radius. Beside a
                  // straight edge the distance is measured across that edge alone, and only near a
                  // corner do both axes count, which rounds it.
                  float cx = std::clamp(px, x + radius, x + w - radius);
                  float cy = std::clamp(py, y + radius, y + h - radius);
                  float dx = px - cx, dy = py - cy;
                  return dx * dx + dy * dy <= radius * radius;
              },
              colour);
}

void Painter::FillCircle(float cx, float cy, float radius, Rgba colour) { FillEllipse(cx, cy, radius, radius, colour); }

void Painter::FillEllipse(float cx, float cy, float rx, float ry, Rgba colour) {
    if (rx <= 0 || ry <= 0) return;
    FillShape(cx - rx, cy - ry, cx + rx, cy + ry,
              [&](float px, float py) {
                  float dx = (px - cx) / rx, dy = (py - cy) / ry;
                  return dx * dx + dy * dy <= 1.0f;
              },
              colour);
}

void Painter::FillRing(float cx, float cy, float outer, float inner, Rgba colour) {
    FillShape(cx - outer, cy - outer, cx + outer, cy + outer,
              [&](float px, float py) {
                  // Squared distance is compared with squared radii, which avoids a square root
                  // for each sample.
                  float d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
                  return d <= outer * outer && d >= inner * inner;
              },
              colour);
}

void Painter::FillPolygon(const std::vector<Point>& points, Rgba colour) {
    // Also guards the read of points[0] below against an empty list.
    if (points.size() < 3) return;
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    FillShape(x0, y0, x1, y1,
              [&](float px, float py) {
                  // Even-odd rule by ray crossing.
                  bool in = false;
                  // j starts at the last point, so the edge that closes the outline is tested as
                  // well.
                  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                      const Point& a = points[i];
                      const Point& b = points[j];
                      // The first test accepts only edges with ends on different sides of the
                      // sample's row. That skips horizontal edges, which would divide by zero, and
                      // counts a vertex shared by two edges consistently.
                      if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) in = !in;
                  }
                  return in;
              },
              colour);
}

void Painter::FillLine(Point a, Point b, float width, Rgba colour) {
    float half = width / 2;
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    FillShape(std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half,
              std::max(a.y, b.y) + half,
              [&](float px, float py) {
                  // t is the nearest position along the stroke, held between its ends, which makes
                  // the caps round. Equal end points give t = 0 and so a dot.
                  float t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
                  float qx = a.x + t * dx - px, qy = a.y + t * dy - py;
                  return qx * qx + qy * qy <= half * half;
              },
              colour);
}

void Painter::VerticalGradient(Rgba top, Rgba bottom) {
    int h = image_.Height();
    for (int y = 0; y < h; ++y) {
        // Dividing by h - 1 makes the last row exactly the bottom colour; in five rows, row 1 gets
        // t = 0.25. A single row takes the top colour, avoiding 0 / 0.
        Rgba c = Mix(top, bottom, h > 1 ? float(y) / (h - 1) : 0.0f);
        for (int x = 0; x < image_.Width(); ++x) image_.Set(x, y, c);
    }
}

}  // namespace art
