/*
 * Opens an SVG deck and draws its cards by id. Opening finds out whether element names put the
 * rank or the suit first, looks up the area of each face and of the back, and derives one common
 * card size. Drawing is refused until all of that has succeeded.
 */
#include "art/CardDeck.h"

#include <algorithm>

namespace art {

namespace {

const char* const kSuits[] = {"club", "diamond", "heart", "spade"};
const char* const kRanks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "jack", "queen", "king", "1"};

std::string FaceId(int card, bool rankFirst) {
    // Card 24 gives 24 / 13 = 1 and 24 % 13 = 11, so "king_diamond" or "diamond_king".
    std::string suit = kSuits[card / 13], rank = kRanks[card % 13];
    return rankFirst ? rank + "_" + suit : suit + "_" + rank;
}

}  // namespace

std::string CardDeck::ElementId(int card) const {
    if (card == kBack) return "back";
    if (card < 0 || card > 51) return "";
    return FaceId(card, rankFirst_);
}

bool CardDeck::Open(const std::string& path, std::string& error) {
    // Cleared first, so a failed reopen leaves the deck closed even if an earlier file had loaded.
    open_ = false;
    if (!svg_.Open(path, error)) return false;
    rankFirst_ = svg_.HasElement(FaceId(0, true));
    if (!rankFirst_ && !svg_.HasElement(FaceId(0, false))) {
        error = "no card faces named like \"2_club\" or \"club_2\"";
        return false;
    }
    // Slot 52 stands for the back, since kBack is -1 and cannot index the array. rankFirst_ must
    // be settled by now because ElementId reads it.
    for (int i = 0; i <= 52; ++i) {
        int card = i == 52 ? kBack : i;
        SvgArea& area = areas_[i];
        if (!svg_.ElementArea(ElementId(card), area)) {
            error = "no card \"" + ElementId(card) + "\"";
            return false;
        }
    }
    // Some faces draw past their card (shadows, a stray stroke), so a card is
    // the smallest face box, placed at each face's own corner.
    cardWidth_ = areas_[0].width;
    cardHeight_ = areas_[0].height;
    for (int card = 1; card < 52; ++card) {
        cardWidth_ = std::min(cardWidth_, areas_[card].width);
        cardHeight_ = std::min(cardHeight_, areas_[card].height);
    }
    double aspect = cardWidth_ / cardHeight_;
    if (aspect < 0.55 || aspect > 0.85) {
        error = "its cards are not card-shaped (width / height " + std::to_string(aspect) + ")";
        return false;
    }
    open_ = true;
    return true;
}

SvgArea CardDeck::CardArea(int card) const {
    const SvgArea& a = areas_[card == kBack ? 52 : std::clamp(card, 0, 51)];
    return SvgArea{a.x, a.y, cardWidth_, cardHeight_};
}

bool CardDeck::Draw(int card, int width, int height, std::vector<uint8_t>& rgba) const {
    if (!open_ || (card != kBack && (card < 0 || card > 51))) return false;
    SvgArea box = CardArea(card);
    // Widen the area around the card to the pixels' shape, so the card keeps its own.
    SvgArea area = box;
    double pixels = double(width) / height;
    if (pixels > Aspect()) {
        // A 100 x 150 card drawn into 300 x 300 pixels gets an area 150 wide, and x moves left by
        // 25 to keep the card centred.
        area.width = box.height * pixels;
        area.x -= (area.width - box.width) / 2;
    } else {
        area.height = box.width / pixels;
        area.y -= (area.height - box.height) / 2;
    }
    return svg_.Render(ElementId(card), area, width, height, rgba, box);
}

}  // namespace art
