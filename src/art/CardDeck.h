#pragma once
// One playing-card deck from an SVG file of Debian's card packages
// (kdegames-card-data-kf5: ids such as "king_heart", "1_spade";
// gnome-cards-data: "heart_king", "spade_1"; both name the back "back").
// Open checks that all 52 faces and the back are there and lie in card-sized
// boxes; Draw then draws one card at any pixel size.
//
// Card ids follow the game: id = 13 * suit + rank - 2 (suits Clubs,
// Diamonds, Hearts, Spades; ranks Two..Ace). Main thread only; the deck keeps
// its parsed document until it is destroyed.
#include <array>
#include <string>
#include <vector>

#include "art/SvgDocument.h"

namespace art {

class CardDeck {
public:
    static constexpr int kBack = -1;

    // False with the reason when the file is missing, unreadable or lacks a card.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return open_; }

    // The SVG element of a card id (or kBack) in this deck's naming.
    std::string ElementId(int card) const;
    // Width / height of the deck's cards.
    double Aspect() const { return cardWidth_ / cardHeight_; }
    // The area of the document one card fills.
    SvgArea CardArea(int card) const;
    // Draws one card (an id or kBack) into width x height pixels, as large
    // as fits with its own shape kept, centred; the rest is transparent.
    bool Draw(int card, int width, int height, std::vector<uint8_t>& rgba) const;

private:
    SvgDocument svg_;
    bool open_ = false;
    bool rankFirst_ = true;  // "king_heart" rather than "heart_king"
    double cardWidth_ = 0, cardHeight_ = 0;
    std::array<SvgArea, 53> areas_{};  // faces by id, then the back
};

}  // namespace art
