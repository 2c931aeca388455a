/*
 * Draws card images from filled shapes and pixel text. Face splits the card id into suit and rank,
 * then paints in layers whose order matters: the paper, the corner indices, and then pips, one
 * large ace symbol or a court picture. Colours and frame come from the kDesigns row of the chosen
 * design, while index and pip positions are the same for all designs. The back has its own colours
 * and belongs to no design.
 */
#include "art/CardArt.h"

#include <cmath>

#include "art/Painter.h"
#include "art/PixelFont.h"
#include "art/SuitShape.h"

namespace art {

namespace {

// inks is indexed by the suit number that Face gets from cardId / 13, so its order must match the
// card ids.
struct Design {
    const char* name;
    Rgba paper;
    Rgba frame;
    Rgba inks[4];       // Clubs, Diamonds, Hearts, Spades
    Rgba courtPanel;    // background of the J, Q, K picture
    float frameWidth;
    bool cornerDots;
};

const Design kDesigns[CardArt::kDesignCount] = {
    {"Classic", {255, 255, 255, 255}, {170, 170, 170, 255},
     {{20, 20, 20, 255}, {200, 20, 30, 255}, {200, 20, 30, 255}, {20, 20, 20, 255}},
     {236, 226, 200, 255}, 1.5f, false},
    {"Four colours", {252, 248, 236, 255}, {150, 140, 120, 255},
     {{20, 130, 50, 255}, {20, 80, 200, 255}, {205, 25, 35, 255}, {20, 20, 20, 255}},
     {220, 232, 244, 255}, 1.5f, false},
    {"Night", {24, 30, 58, 255}, {212, 175, 55, 255},
     {{225, 228, 240, 255}, {255, 110, 100, 255}, {255, 110, 100, 255}, {225, 228, 240, 255}},
     {44, 54, 100, 255}, 3.0f, false},
    {"Turquoise", {250, 246, 232, 255}, {0, 150, 160, 255},
     {{30, 35, 90, 255}, {190, 30, 60, 255}, {190, 30, 60, 255}, {30, 35, 90, 255}},
     {200, 236, 236, 255}, 3.0f, true},
    {"Royal", {246, 232, 190, 255}, {120, 20, 40, 255},
     {{20, 80, 50, 255}, {140, 20, 40, 255}, {140, 20, 40, 255}, {20, 80, 50, 255}},
     {250, 244, 220, 255}, 5.0f, true},
};

// Turns a 1-based design number into a table row. The null result is the range check that the
// public functions rely on.
const Design* DesignOf(int design) {
    if (design < 1 || design > CardArt::kDesignCount) return nullptr;
    return &kDesigns[design - 1];
}

constexpr float W = CardArt::kWidth;
constexpr float H = CardArt::kHeight;

// The card is filled with the frame colour and the paper is laid on it, inset by the frame width,
// so the rim left showing is the frame. The inner corner radius shrinks with that width: 9 - 5 / 2
// = 6.5 for Royal.
void DrawPaper(Painter& p, const Design& d) {
    p.FillRoundedRect(0, 0, W, H, 9, d.frame);
    float f = d.frameWidth;
    p.FillRoundedRect(f, f, W - 2 * f, H - 2 * f, 9 - f / 2, d.paper);
    if (d.cornerDots) {
        float in = f + 5;
        for (Point c : {Point{in, in}, Point{W - in, in}, Point{in, H - in}, Point{W - in, H - in}})
            p.FillCircle(c.x, c.y, 2.2f, d.frame);
    }
}

void DrawIndex(Painter& p, int rank, Rgba ink, int suit) {
    std::string text = CardArt::RankText(rank);
    const float cell = 2.4f;
    float tw = PixelFont::Width(text, cell);
    // Centres the text on x = 15 whatever its width. A text 12 wide starts at 9; its turned copy
    // starts at 120 - 9 - 12 = 99 and so is centred on 105, the mirrored position.
    float x = 15 - tw / 2, y = 9;
    PixelFont::Draw(p, text, x, y, cell, ink);
    SuitShape::Draw(p, suit, 15, 35, 13, ink);
    // The same index turned over in the opposite corner.
    PixelFont::Draw(p, text, W - x - tw, H - y - PixelFont::kRows * cell, cell, ink, true);
    SuitShape::Draw(p, suit, W - 15, H - 35, 13, ink, true);
}

// Pip centres for ranks 2..10 as (column, row) fractions of the pip area.
std::vector<Point> PipLayout(int rank) {
    const float l = 0, m = 0.5f, r = 1;
    switch (rank) {
        case 2: return {{m, 0}, {m, 1}};
        case 3: return {{m, 0}, {m, 0.5f}, {m, 1}};
        case 4: return {{l, 0}, {r, 0}, {l, 1}, {r, 1}};
        case 5: return {{l, 0}, {r, 0}, {m, 0.5f}, {l, 1}, {r, 1}};
        case 6: return {{l, 0}, {r, 0}, {l, 0.5f}, {r, 0.5f}, {l, 1}, {r, 1}};
        case 7: return {{l, 0}, {r, 0}, {m, 0.25f}, {l, 0.5f}, {r, 0.5f}, {l, 1}, {r, 1}};
        case 8: return {{l, 0}, {r, 0}, {m, 0.25f}, {l, 0.5f}, {r, 0.5f}, {m, 0.75f}, {l, 1}, {r, 1}};
        case 9:
            return {{l, 0}, {r, 0}, {l, 1 / 3.0f}, {r, 1 / 3.0f}, {m, 0.5f},
                    {l, 2 / 3.0f}, {r, 2 / 3.0f}, {l, 1}, {r, 1}};
        case 10:
            return {{l, 0}, {r, 0}, {m, 1 / 6.0f}, {l, 1 / 3.0f}, {r, 1 / 3.0f},
                    {l, 2 / 3.0f}, {r, 2 / 3.0f}, {m, 5 / 6.0f}, {l, 1}, {r, 1}};
        // Aces and courts have no pips; Face draws them in another way.
        default: return {};
    }
}

void DrawPips(Painter& p, int rank, int suit, Rgba ink) {
    const float x0 = 38, x1 = W - 38, y0 = 30, y1 = H - 30;
    for (Point f : PipLayout(rank)) {
        // The pip area runs from 38 to 82 across and from 30 to 138 down, so the upper middle pip
        // of a seven, (0.5, 0.25), lands at (60, 57).
        float cx = x0 + (x1 - x0) * f.x;
        float cy = y0 + (y1 - y0) * f.y;
        // Pips in the lower half are turned over; those exactly on the middle row stay upright.
        SuitShape::Draw(p, suit, cx, cy, 21, ink, f.y > 0.5f);
    }
}

void DrawCourt(Painter& p, const Design& d, int rank, int suit, Rgba ink) {
    const float x = 30, y = 26, w = W - 60, h = H - 52;
    p.FillRoundedRect(x, y, w, h, 5, ink);
    p.FillRoundedRect(x + 2, y + 2, w - 4, h - 4, 4, d.courtPanel);
    // A crown of three points above the letter, taller for higher ranks.
    float crownTop = y + 16 - (rank - 11) * 4;
    // With y = 26 the crown's top is at 42 for J, 38 for Q and 34 for K, while its base stays at
    // 56.
    p.FillPolygon({{W / 2 - 16, y + 30}, {W / 2 - 16, crownTop + 6}, {W / 2 - 8, y + 22}, {W / 2, crownTop},
                   {W / 2 + 8, y + 22}, {W / 2 + 16, crownTop + 6}, {W / 2 + 16, y + 30}},
                  Mix(ink, d.frame, 0.35f));
    std::string text = CardArt::RankText(rank);
    const float cell = 4.2f;
    PixelFont::Draw(p, text, W / 2 - PixelFont::Width(text, cell) / 2, y + 38, cell, ink);
    SuitShape::Draw(p, suit, W / 2, y + h - 24, 26, ink);
}

}  // namespace

std::string CardArt::RankText(int rank) {
    switch (rank) {
        case 11: return "J";
        case 12: return "Q";
        case 13: return "K";
        case 14: return "A";
        default: return rank >= 2 && rank <= 10 ? std::to_string(rank) : "";
    }
}

std::string CardArt::DesignName(int design) {
    const Design* d = DesignOf(design);
    return d ? d->name : "";
}

Rgba CardArt::SuitInk(int design, int suit) {
    const Design* d = DesignOf(design);
    // A default Rgba is opaque black, so an unknown design or suit still gives a visible colour.
    if (!d || suit < 0 || suit > 3) return {};
    return d->inks[suit];
}

Bitmap CardArt::Face(int design, int cardId) {
    const Design* d = DesignOf(design);
    if (!d || cardId < 0 || cardId > 51) return {};
    // Card id 25 gives suit 1 and rank 25 % 13 + 2 = 14, the ace of diamonds.
    int suit = cardId / 13;
    int rank = cardId % 13 + 2;
    Rgba ink = d->inks[suit];
    Bitmap image(kWidth, kHeight);
    Painter p(image);
    DrawPaper(p, *d);
    DrawIndex(p, rank, ink, suit);
    if (rank <= 10) {
        DrawPips(p, rank, suit, ink);
    } else if (rank == 14) {
        SuitShape::Draw(p, suit, W / 2, H / 2, 54, ink);
    } else {
        DrawCourt(p, *d, rank, suit, ink);
    }
    return image;
}

std::vector<Bitmap> CardArt::Faces(int design) {
    std::vector<Bitmap> faces;
    if (!DesignOf(design)) return faces;
    faces.reserve(52);
    for (int id = 0; id < 52; ++id) faces.push_back(Face(design, id));
    return faces;
}

Bitmap CardArt::Back() {
    const Rgba frame{245, 240, 230, 255};
    const Rgba field{120, 18, 36, 255};
    const Rgba lattice{176, 52, 66, 255};
    const Rgba gold{222, 184, 80, 255};
    Bitmap image(kWidth, kHeight);
    Painter p(image);
    p.FillRoundedRect(0, 0, W, H, 9, {160, 150, 140, 255});
    p.FillRoundedRect(1.5f, 1.5f, W - 3, H - 3, 8, frame);
    p.FillRoundedRect(8, 8, W - 16, H - 16, 5, field);
    // A diamond lattice clipped to the field.
    const float step = 13;
    p.FillShape(10, 10, W - 10, H - 10,
                [&](float x, float y) {
                    // x - y can be negative, and std::fmod would then return a value that always
                    // passes v < 1.6 and fills that part solid. Adding 1000 whole steps keeps it
                    // positive without moving the pattern.
                    float u = std::fmod(x + y, step), v = std::fmod(x - y + 1000 * step, step);
                    return u < 1.6f || v < 1.6f;
                },
                lattice);
    // A medallion in the middle: a ring and a four-point star.
    p.FillCircle(W / 2, H / 2, 26, field);
    // The disc in the field colour has just covered the lattice, so the ring and star stand on a
    // plain ground.
    p.FillRing(W / 2, H / 2, 26, 22, gold);
    p.FillPolygon({{W / 2, H / 2 - 18}, {W / 2 + 5, H / 2 - 5}, {W / 2 + 18, H / 2}, {W / 2 + 5, H / 2 + 5},
                   {W / 2, H / 2 + 18}, {W / 2 - 5, H / 2 + 5}, {W / 2 - 18, H / 2}, {W / 2 - 5, H / 2 - 5}},
                  gold);
    return image;
}

}  // namespace art
