#pragma once
// Generated playing cards: five card designs of 52 faces each and one card
// back. Faces are listed in card id order (id = 13 * suit + rank - 2; suits
// Clubs, Diamonds, Hearts, Spades; ranks Two..Ace). Designs are numbered from
// 1 like every cosmetic item.
#include <string>
#include <vector>

#include "art/Bitmap.h"

namespace art {

class CardArt {
public:
    static constexpr int kDesignCount = 5;
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 168;

    // One face; an empty image for an unknown design or card id.
    static Bitmap Face(int design, int cardId);
    // The 52 faces of one design in card id order; empty for an unknown design.
    static std::vector<Bitmap> Faces(int design);
    static Bitmap Back();
    static std::string DesignName(int design);
    // Ink of a suit in a design (what the suit symbols and indices are drawn in).
    static Rgba SuitInk(int design, int suit);
    // The rank's index text: "2".."10", "J", "Q", "K", "A".
    static std::string RankText(int rank);
};

}  // namespace art
