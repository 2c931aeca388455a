/*
 * Runs a hand of the local game as a small state machine: StartNewHand deals five cards each and
 * waits, SetTrumpSuit completes the deal, and PlayCard then accepts cards in turn until
 * ResolveTrick sees a team reach seven tricks and ends the hand. Events are raised inside these
 * calls, so handlers see the state as it stands at that moment. Cards come off the front of one
 * deck, so the order of the dealing steps decides who gets what.
 */
#include "training/HokmGameCore.h"

#include <algorithm>
#include <utility>

namespace training {

HokmGameCore::HokmGameCore(engine::Random& random) : random_(random) {
    Players.reserve(4);
    Deck.reserve(52);
    currentTrick.reserve(4);
}

// Everything a handler may read is set before the event is raised: five cards in each hand, the
// hakem on turn and trump still to be chosen.
void HokmGameCore::StartNewHand() {
    if (Players.size() != 4) CreatePlayers();
    ResetHandState();
    CreateDeck();
    ShuffleDeck();
    int hakem = FindHakemByAce();
    currentHakemIndexInspector = hakem;
    // The cards drawn while looking for the ace are thrown away: the hand is
    // dealt from a fresh full deck.
    CreateDeck();
    ShuffleDeck();
    Players[hakem].IsHakem = true;
    DealFirstFiveToAllPlayers(hakem);
    currentTurnPlayerIndexInspector = hakem;
    trickLeaderIndexInspector = hakem;
    handInProgressInspector = true;
    waitingForTrumpChoiceInspector = true;
    OnHandStarted.Raise();
}

void HokmGameCore::CreatePlayers() {
    Players.clear();
    for (int seat = 0; seat < 4; ++seat) Players.emplace_back(seat);
}

// TeamScores is left alone, because it counts over hands.
void HokmGameCore::ResetHandState() {
    for (Player& p : Players) {
        p.Hand.clear();
        p.IsHakem = false;
    }
    TeamTricks = {0, 0};
    trumpChosenInspector = false;
    trumpSuitInspector = Suit::Hearts;
    currentTrick.clear();
    currentLeadSuit.reset();
    handInProgressInspector = false;
    waitingForTrumpChoiceInspector = false;
    currentHakemIndexInspector = -1;
    currentTurnPlayerIndexInspector = 0;
    trickLeaderIndexInspector = 0;
    playedMask.fill(false);
}

void HokmGameCore::CreateDeck() {
    Deck.clear();
    for (int s = 0; s < 4; ++s)
        for (int r = 2; r <= 14; ++r) Deck.emplace_back(static_cast<Suit>(s), static_cast<Rank>(r));
}

void HokmGameCore::ShuffleDeck() {
    int count = static_cast<int>(Deck.size());
    for (int i = 0; i < count; ++i) {
        // j is used as an index, so Range must exclude its upper bound. Drawing from i onwards
        // leaves the places already filled untouched.
        int j = random_.Range(i, count);
        std::swap(Deck[i], Deck[j]);
    }
}

// Seat 0 draws first, so if the sixth card is the first ace, the hakem is seat 1.
int HokmGameCore::FindHakemByAce() {
    int seat = 0;
    while (!Deck.empty()) {
        Card c = DrawTopCard();
        if (c.Rank == Rank::Ace) return seat;
        seat = (seat + 1) % 4;
    }
    return 0;
}

void HokmGameCore::DealFirstFiveToAllPlayers(int hakem) {
    for (int pass = 0; pass < 5; ++pass)
        for (int i = 0; i < 4; ++i) DealBlock((hakem + i) % 4, 1);
}

void HokmGameCore::CompleteDealAfterTrumpChosen() {
    int hakem = currentHakemIndexInspector;
    bool dealt = true;
    // Stops when a pass deals nothing: every hand is full (or the deck ran out).
    while (dealt) {
        dealt = false;
        for (int i = 0; i < 4; ++i) {
            int seat = hakem < 0 ? i : (hakem + i) % 4;
            int held = static_cast<int>(Players[seat].Hand.size());
            if (held >= 13 || Deck.empty()) continue;
            // From five cards each, two passes of four bring every hand to 13 and use up the 32
            // cards left.
            DealBlock(seat, std::min(4, 13 - held));
            dealt = true;
        }
    }
}

void HokmGameCore::DealBlock(int playerIndex, int count) {
    for (int k = 0; k < count && !Deck.empty(); ++k) Players[playerIndex].Hand.push_back(DrawTopCard());
}

Card HokmGameCore::DrawTopCard() {
    Card top = Deck.front();
    Deck.erase(Deck.begin());
    return top;
}

void HokmGameCore::SetTrumpSuit(Suit suit) {
    if (trumpChosenInspector) return;
    trumpSuitInspector = suit;
    trumpChosenInspector = true;
    if (!waitingForTrumpChoiceInspector) return;
    waitingForTrumpChoiceInspector = false;
    // Players exist whenever the engine waits for trump (StartNewHand made them).
    CompleteDealAfterTrumpChosen();
}

bool HokmGameCore::IsPlayable(const Player& p, const Card& card) const { return FindPlayable(p, card) >= 0; }

// One pass finds both the card's place and whether the hand holds the lead suit. With Hearts led
// and Hearts Three and Spades Nine in hand, Spades Nine gives -1; without a heart it gives its
// index.
int HokmGameCore::FindPlayable(const Player& p, const Card& card) const {
    int at = -1;
    bool holdsLead = false;
    for (size_t i = 0; i < p.Hand.size(); ++i) {
        const Card& c = p.Hand[i];
        if (c == card) at = static_cast<int>(i);
        if (currentLeadSuit && c.Suit == *currentLeadSuit) holdsLead = true;
    }
    if (at < 0) return -1;
    return !holdsLead || card.Suit == *currentLeadSuit ? at : -1;
}

std::vector<Card> HokmGameCore::GetPlayableCardsForPlayer(const Player& p) const {
    std::vector<Card> result;
    GetPlayableCardsForPlayer(p, result);
    return result;
}

// `out` is cleared first, so it must not be the hand itself.
void HokmGameCore::GetPlayableCardsForPlayer(const Player& p, std::vector<Card>& out) const {
    out.clear();
    if (currentLeadSuit) {
        for (const Card& c : p.Hand)
            if (c.Suit == *currentLeadSuit) out.push_back(c);
        if (!out.empty()) return;
    }
    out.assign(p.Hand.begin(), p.Hand.end());
}

bool HokmGameCore::PlayCard(int playerIndex, const Card& card) {
    if (!handInProgressInspector || !trumpChosenInspector) return false;
    if (playerIndex != currentTurnPlayerIndexInspector) return false;
    if (playerIndex < 0 || playerIndex >= static_cast<int>(Players.size())) return false;
    Player& player = Players[playerIndex];
    int at = FindPlayable(player, card);
    if (at < 0) return false;

    Card played = card;  // `card` may refer into the hand that changes below
    player.Hand.erase(player.Hand.begin() + at);
    if (!currentLeadSuit) currentLeadSuit = played.Suit;
    currentTrick.emplace_back(playerIndex, played);
    MarkPlayed(played);
    // Handlers run before the turn moves on: the trick already holds this card, and the seat on
    // turn is still the one that played it.
    OnCardPlayed.Raise(playerIndex, played);

    if (currentTrick.size() == 4) ResolveTrick();
    else currentTurnPlayerIndexInspector = (currentTurnPlayerIndexInspector + 1) % 4;
    return true;
}

// With Hearts led and Spades as trump, Hearts King, Spades Two, Hearts Ace, Clubs Ace goes to the
// Spades Two: it is the only trump, and the club is neither lead nor trump. An empty trick gives
// -1.
int HokmGameCore::DetermineTrickWinner(const std::vector<TrickPlay>& trick, Suit lead, Suit trump) {
    int best = -1;
    bool bestIsTrump = false;
    for (size_t i = 0; i < trick.size(); ++i) {
        const Card& c = trick[i].Card;
        bool isTrump = c.Suit == trump;
        if (!isTrump && c.Suit != lead) continue;  // a third suit never wins
        if (best < 0 || (isTrump && !bestIsTrump) ||
            (isTrump == bestIsTrump && c.Rank > trick[best].Card.Rank)) {
            best = static_cast<int>(i);
            bestIsTrump = isTrump;
        }
    }
    return best < 0 ? -1 : trick[best].PlayerIndex;
}

std::array<int, 52> HokmGameCore::GetPlayedMaskIntCopy() const {
    std::array<int, 52> copy{};
    for (int i = 0; i < 52; ++i) copy[i] = playedMask[i] ? 1 : 0;
    return copy;
}

void HokmGameCore::ResolveTrick() {
    int winner = DetermineTrickWinner(currentTrick, *currentLeadSuit, trumpSuitInspector);
    TeamTricks[GetTeamOfPlayer(winner)] += 1;
    // During this event the trick is already counted, but its cards, the lead suit and the turn
    // are still the old ones.
    OnTrickCompleted.Raise(winner);
    currentTrick.clear();
    currentLeadSuit.reset();
    currentTurnPlayerIndexInspector = winner;
    trickLeaderIndexInspector = winner;
    if (TeamTricks[0] == 7 || TeamTricks[1] == 7) EndHand(winner);
}

void HokmGameCore::EndHand(int winnerPlayer) {
    int team = GetTeamOfPlayer(winnerPlayer);
    TeamScores[team] += 1;
    // Cleared before the event, because a handler may start the next hand at once, which sets it
    // again.
    handInProgressInspector = false;
    OnHandEnded.Raise(team);
}

}  // namespace training
