#include "art/SuitShape.h"

#include <cmath>

namespace art {

namespace {

bool InCircle(float u, float v, float cx, float cy, float r) {
    return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r;
}

// Inside the triangle a, b, c (either winding).
bool InTriangle(float u, float v, Point a, Point b, Point c) {
    auto side = [](Point p, Point q, float x, float y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    float d1 = side(a, b, u, v), d2 = side(b, c, u, v), d3 = side(c, a, u, v);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// The stem, with a wider neck so it joins the lobes above it without a gap.
bool InStem(float u, float v) {
    return InTriangle(u, v, {0, 0.1f}, {-0.38f, 0.98f}, {0.38f, 0.98f}) ||
           InTriangle(u, v, {0, 0.05f}, {-0.4f, 0.8f}, {0.4f, 0.8f});
}

}  // namespace

bool SuitShape::Inside(int suit, float u, float v) {
    switch (suit) {
        case 0:  // Clubs: three leaves, filled between them, and a stem
            return InCircle(u, v, 0, -0.5f, 0.42f) || InCircle(u, v, -0.46f, 0.1f, 0.42f) ||
                   InCircle(u, v, 0.46f, 0.1f, 0.42f) || InCircle(u, v, 0, 0.08f, 0.32f) ||
                   InTriangle(u, v, {0, -0.5f}, {-0.46f, 0.1f}, {0.46f, 0.1f}) || InStem(u, v);
        case 1:  // Diamonds
            return std::fabs(u) / 0.78f + std::fabs(v) <= 1.0f;
        case 2:  // Hearts; the middle triangle closes the gap between the lobes and the point
            return InCircle(u, v, -0.48f, -0.4f, 0.5f) || InCircle(u, v, 0.48f, -0.4f, 0.5f) ||
                   InTriangle(u, v, {-0.96f, -0.22f}, {0.96f, -0.22f}, {0, 0.95f}) ||
                   InTriangle(u, v, {-0.48f, -0.4f}, {0.48f, -0.4f}, {0, 0.95f});
        case 3:  // Spades: an upturned heart and a stem, the lobes joined where they meet
            return InCircle(u, v, -0.48f, 0.22f, 0.46f) || InCircle(u, v, 0.48f, 0.22f, 0.46f) ||
                   InTriangle(u, v, {-0.93f, 0.1f}, {0.93f, 0.1f}, {0, -0.98f}) ||
                   InTriangle(u, v, {-0.48f, 0.22f}, {0.48f, 0.22f}, {0, -0.98f}) ||
                   InCircle(u, v, 0, 0.2f, 0.22f) || InStem(u, v);
        default:
            return false;
    }
}

void SuitShape::Draw(Painter& painter, int suit, float cx, float cy, float size, Rgba colour, bool upsideDown) {
    float half = size / 2;
    painter.FillShape(cx - half, cy - half, cx + half, cy + half,
                      [&](float x, float y) {
                          float u = (x - cx) / half, v = (y - cy) / half;
                          if (upsideDown) {
                              u = -u;
                              v = -v;
                          }
                          return Inside(suit, u, v);
                      },
                      colour);
}

}  // namespace art
