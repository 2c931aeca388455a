/*
 * Copies what one seat may know out of the engine and derives card sets and voids from that copy.
 * Of fills the fields once and the other methods read only those, so their answers stay those of
 * the moment of the copy while the engine plays on.
 */
#include "rules/SeatView.h"

#include "rules/HokmCore.h"

namespace rules {

SeatView SeatView::Of(const HokmCore& core, int seat) {
    SeatView view;
    view.seat = seat;
    view.hakem = core.hakemPlayerIndex;
    view.trump = core.hokmSuit();
    // An index outside the seats leaves the hand empty instead of reaching past the hands.
    if (seat >= 0 && seat < SeatCount) view.hand = core.playerHands()[seat];
    view.roundPlays = core.roundPlays();
    view.currentTrickSize = static_cast<int>(core.currentTrick().size());
    view.roundTricks = {core.roundTrickScores()[0], core.roundTrickScores()[1]};
    view.matchRounds = {core.matchRoundScores[0], core.matchRoundScores[1]};
    return view;
}

CardMask SeatView::HandMask() const {
    CardMask mask = 0;
    for (int id : hand)
        if (IsCardId(id)) mask |= CardBit(id);
    return mask;
}

CardMask SeatView::PlayedMask() const {
    CardMask mask = 0;
    for (const TrickCard& play : roundPlays)
        if (IsCardId(play.cardId)) mask |= CardBit(play.cardId);
    return mask;
}

std::array<unsigned, 4> SeatView::VoidSuits() const {
    std::array<unsigned, 4> voids{0, 0, 0, 0};
    // Four plays make a trick and the first is its lead; with six plays, the second trick is
    // entries 4 and 5.
    for (size_t trickStart = 0; trickStart < roundPlays.size(); trickStart += 4) {
        int lead = SuitOfCard(roundPlays[trickStart].cardId);
        for (size_t i = trickStart + 1; i < roundPlays.size() && i < trickStart + 4; ++i) {
            const TrickCard& play = roundPlays[i];
            // Seat 1 playing suit 0 on a lead of suit 2 sets bit 2, so voids[1] gains 4.
            if (play.playerIndex >= 0 && play.playerIndex < SeatCount && SuitOfCard(play.cardId) != lead)
                voids[play.playerIndex] |= 1u << lead;
        }
    }
    return voids;
}

int SeatView::CardsPlayedBy(int player) const {
    int n = 0;
    for (const TrickCard& play : roundPlays) n += play.playerIndex == player;
    return n;
}

}  // namespace rules
