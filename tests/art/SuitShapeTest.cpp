// Suit symbols: solid (no pinhole where their parts meet), the right way up,
// and the background pattern's cells drawn upright.
#include <gtest/gtest.h>

#include <vector>

#include "art/Bitmap.h"
#include "art/Painter.h"
#include "art/SuitIconArt.h"
#include "art/SuitShape.h"

namespace {

// Cells of an n x n grid over the unit box that are outside the shape and
// cannot be reached from the border without crossing it (diagonal steps
// allowed, so the cusp where two round parts meet is no hole): pinholes.
int Holes(int suit, int n) {
    std::vector<int> state(size_t(n) * n, 0);  // 0 outside-unvisited, 1 inside, 2 reached
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float u = -1 + 2 * (x + 0.5f) / n, v = -1 + 2 * (y + 0.5f) / n;
            if (art::SuitShape::Inside(suit, u, v)) state[size_t(y) * n + x] = 1;
        }
    std::vector<std::pair<int, int>> todo;
    for (int i = 0; i < n; ++i) todo.insert(todo.end(), {{i, 0}, {i, n - 1}, {0, i}, {n - 1, i}});
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x >= n || y >= n || state[size_t(y) * n + x] != 0) continue;
        state[size_t(y) * n + x] = 2;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) todo.push_back({x + dx, y + dy});
    }
    int holes = 0;
    for (int s : state) holes += s == 0;
    return holes;
}

TEST(SuitShape, EverySuitIsSolidAtEveryScale) {
    for (int suit = 0; suit < 4; ++suit)
        for (int n : {64, 200, 601}) EXPECT_EQ(Holes(suit, n), 0) << "suit " << suit << " at " << n;
}

// Ink rows in the top and the bottom fifth of a shape: a heart's point and a
// spade's point are where the ink is narrowest.
void EndWidths(int suit, float& top, float& bottom) {
    const int n = 200;
    auto row = [&](float v) {
        int ink = 0;
        for (int x = 0; x < n; ++x) ink += art::SuitShape::Inside(suit, -1 + 2 * (x + 0.5f) / n, v);
        return ink;
    };
    top = row(-0.85f);
    bottom = row(0.85f);
}

TEST(SuitShape, PointsAreWhereTheyBelong) {
    struct Case {
        int suit;
        bool pointUp;  // spades point up, hearts down
    } cases[] = {{2, false}, {3, true}};
    for (const Case& c : cases) {
        float top = 0, bottom = 0;
        EndWidths(c.suit, top, bottom);
        if (c.pointUp) EXPECT_LT(top, bottom) << c.suit;
        else EXPECT_GT(top, bottom) << c.suit;
    }
}

TEST(SuitIconArt, PatternCellsAreUprightSuits) {
    const int cell = 64;
    art::Rgba ink{255, 255, 255, 255};
    art::Bitmap strip = art::SuitIconArt::Strip(cell, ink);
    art::Bitmap tile = art::SuitIconArt::Tile(cell, ink);
    ASSERT_EQ(tile.Width(), tile.Height()) << "a square tile";
    for (int suit = 0; suit < 4; ++suit) {
        art::Bitmap upright(cell, cell);
        art::Painter p(upright);
        art::SuitShape::Draw(p, suit, cell / 2.0f, cell / 2.0f, cell * 0.55f, ink);
        int tx = (suit % 2) * cell, ty = (suit / 2) * cell;
        int stripDiff = 0, tileDiff = 0;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                stripDiff += strip.At(suit * cell + x, y).a != upright.At(x, y).a;
                tileDiff += tile.At(tx + x, ty + y).a != upright.At(x, y).a;
            }
        EXPECT_EQ(stripDiff, 0) << "strip cell of suit " << suit;
        EXPECT_EQ(tileDiff, 0) << "tile cell of suit " << suit;
    }
}

}  // namespace
