/*
 * Stores the pixels in one byte array and checks coordinates before each pixel access: reads
 * outside the image give transparent black and writes there do nothing. Colours are kept
 * unmultiplied by alpha, which is why Blend divides by the resulting alpha.
 */
#include "art/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace art {

// Negative sizes become 0. bytes_ is sized from width_ and height_, so it must stay declared after
// them.
Bitmap::Bitmap(int width, int height, Rgba fill)
    : width_(std::max(0, width)), height_(std::max(0, height)), bytes_(size_t(width_) * height_ * 4) {
    Fill(fill);
}

Rgba Bitmap::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const uint8_t* p = &bytes_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Bitmap::Set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &bytes_[(size_t(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Bitmap::Blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    float srcA = std::min(1.0f, coverage) * c.a / 255.0f;
    uint8_t* p = &bytes_[(size_t(y) * width_ + x) * 4];
    float dstA = p[3] / 255.0f;
    float outA = srcA + dstA * (1 - srcA);
    // Prevents a division by zero in mix when both pixels are fully transparent.
    if (outA <= 0) return;
    auto mix = [&](uint8_t src, uint8_t dst) {
        // Opaque red 200 at half coverage over opaque red 100 gives (200 * 0.5 + 100 * 1 * 0.5) /
        // 1 = 150.
        float v = (src * srcA + dst * dstA * (1 - srcA)) / outA;
        return uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
    };
    p[0] = mix(c.r, p[0]);
    p[1] = mix(c.g, p[1]);
    p[2] = mix(c.b, p[2]);
    p[3] = uint8_t(std::lround(outA * 255));
}

void Bitmap::Fill(Rgba c) {
    for (size_t i = 0; i + 3 < bytes_.size(); i += 4) {
        bytes_[i] = c.r;
        bytes_[i + 1] = c.g;
        bytes_[i + 2] = c.b;
        bytes_[i + 3] = c.a;
    }
}

}  // namespace art
