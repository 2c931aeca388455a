#pragma once
// The local Hokm engine of the local-play scene. It owns four seats, the deck,
// the current trick and the trick and hand counts of both teams. It never acts
// by itself (no timers, no bots, no network): callers start hands, choose
// trump and play cards, and learn what happened through the four events,
// which are raised synchronously inside the operation that causes them.
//
// A hand: the first ace drawn from a shuffled deck names the hakem; a fresh
// shuffled deck gives everyone five cards (hakem first); the hakem's trump
// choice completes the deal to 13 cards each in blocks of four; the hakem
// leads; the first team to take 7 tricks wins the hand and one point.
//
// The trick rules are the server's (rules::RoundState: follow the lead suit
// when you can, a trump beats any other suit, the higher rank wins within a
// suit), and the test rules_engines_agree plays both on the same cards. The
// engines share no code on purpose; where this one differs, it differs here:
//   - cards: its own Card class and suit order (Hearts 0, Diamonds 1, Clubs 2,
//     Spades 3), so its card numbers are not the server's card ids;
//   - hakem: every hand draws for the first ace again; the server draws once
//     per match and then passes the role by the winning team;
//   - deal: five cards to each seat in turn (one at a time, hakem first), then
//     blocks of four after the trump; the server deals five to the hakem and
//     five to the next seat before the trump, the other ten after it;
//   - trick winner: DetermineTrickWinner picks the highest trump, else the
//     highest card of the lead suit; the server compares card by card;
//   - events, not broadcasts: OnCardPlayed, then OnTrickCompleted at once on
//     the fourth card (the server waits 0.4 s), then OnHandEnded in the same
//     PlayCard call; the next trick starts with no wait;
//   - scores: TeamScores count hands for the engine's whole life; there is no
//     match, no target score and no trump before the choice (Hearts stands in).
#include <array>
#include <optional>
#include <vector>

#include "engine/Random.h"
#include "training/Card.h"
#include "training/HokmEvent.h"
#include "training/Player.h"

namespace training {

class HokmGameCore {
public:
    // `random` is the generator shared by the local-play scene; it must
    // outlive the engine. The engine sets no seed.
    explicit HokmGameCore(engine::Random& random);

    std::vector<Player> Players;  // index = seat; created by the first StartNewHand
    std::vector<Card> Deck;       // the undealt cards; index 0 is the top
    std::array<int, 2> TeamTricks{0, 0};  // tricks of team 0 and team 1 in this hand
    std::array<int, 2> TeamScores{0, 0};  // hands won since the engine was created

    HokmEvent<> OnHandStarted;
    HokmEvent<int> OnTrickCompleted;         // winner seat
    HokmEvent<int, const Card&> OnCardPlayed;  // seat, card
    HokmEvent<int> OnHandEnded;              // winning team

    void StartNewHand();
    void SetTrumpSuit(Suit suit);
    void ChooseTrumpSpades() { SetTrumpSuit(Suit::Spades); }
    void ChooseTrumpClubs() { SetTrumpSuit(Suit::Clubs); }
    void ChooseTrumpHearts() { SetTrumpSuit(Suit::Hearts); }
    void ChooseTrumpDiamonds() { SetTrumpSuit(Suit::Diamonds); }

    // Plays the card if it is legal now (true); otherwise changes nothing.
    bool PlayCard(int playerIndex, const Card& card);
    // The cards of `p` that may be played now, in hand order.
    std::vector<Card> GetPlayableCardsForPlayer(const Player& p) const;
    // The same into `out` (its storage is reused).
    void GetPlayableCardsForPlayer(const Player& p, std::vector<Card>& out) const;
    // True when `card` is in `p`'s hand and may be played now.
    bool IsPlayable(const Player& p, const Card& card) const;
    static int CardToInt(const Card& c) { return CardNumber(c); }
    // 1 for each card played in this hand, else 0.
    std::array<int, 52> GetPlayedMaskIntCopy() const;
    // The same without a copy: true for each card played in this hand.
    const std::array<bool, 52>& PlayedMask() const { return playedMask; }
    static int GetTeamOfPlayer(int playerIndex) { return playerIndex % 2; }

    Suit TrumpSuit() const { return trumpSuitInspector; }
    bool TrumpChosen() const { return trumpChosenInspector; }
    int CurrentHakemIndex() const { return currentHakemIndexInspector; }
    int CurrentTurnPlayerIndex() const { return currentTurnPlayerIndexInspector; }
    int TrickLeaderIndex() const { return trickLeaderIndexInspector; }
    bool HandInProgress() const { return handInProgressInspector; }
    bool WaitingForTrumpChoice() const { return waitingForTrumpChoiceInspector; }
    std::optional<Suit> CurrentLeadSuit() const { return currentLeadSuit; }
    const std::vector<TrickPlay>& CurrentTrick() const { return currentTrick; }

    static int DetermineTrickWinner(const std::vector<TrickPlay>& trick, Suit lead, Suit trump);

private:
    // Index of `card` in `p`'s hand when it may be played now, else -1.
    int FindPlayable(const Player& p, const Card& card) const;
    void CreatePlayers();
    void ResetHandState();
    void CreateDeck();
    void ShuffleDeck();
    int FindHakemByAce();
    void DealFirstFiveToAllPlayers(int hakem);
    void CompleteDealAfterTrumpChosen();
    void DealBlock(int playerIndex, int count);
    Card DrawTopCard();
    void MarkPlayed(const Card& c) { playedMask[CardToInt(c)] = true; }
    void ResolveTrick();
    void EndHand(int winnerPlayer);

    engine::Random& random_;
    Suit trumpSuitInspector = Suit::Hearts;
    bool trumpChosenInspector = false;
    int currentHakemIndexInspector = -1;
    int currentTurnPlayerIndexInspector = 0;
    int trickLeaderIndexInspector = 0;
    bool handInProgressInspector = false;
    bool waitingForTrumpChoiceInspector = false;
    std::optional<Suit> currentLeadSuit;
    std::vector<TrickPlay> currentTrick;
    std::array<bool, 52> playedMask{};
};

}  // namespace training
