#pragma once
// The authoritative rules engine of one match: the card model and trick rules,
// the match sequence (first hakem by ace, deals, trump choice, turns, tricks,
// rounds) and the fixed policy by which the server plays a seat.
//
// Lifetime: owned by its room. The engine's routines run through the room's
// StartServerRoutine; the room must stop them (or outlive them) before it
// destroys the engine. Everything runs on the main loop; routines that resume
// re-check the state instead of taking locks.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Routine.h"
#include "rules/DealLedger.h"
#include "rules/HokmCard.h"
#include "rules/MatchRoomOps.h"
#include "rules/RoundState.h"
#include "rules/SeatPolicy.h"

namespace rules {

enum class HokmGamePhase : int32_t {
    None = 0,
    SelectingHakem = 1,
    FirstDeal = 2,
    WaitingForHokm = 3,
    FinalDeal = 4,
    Playing = 5,
    RoundFinished = 6,
};

class HokmCore {
public:
    static constexpr float TurnTimeLimit = 6.0f;
    static constexpr int MatchWinScore = 3;
    static constexpr int TricksToWinRound = 7;

    // Waits of the sequence, in game seconds.
    static constexpr double HakemCardWait = 0.7;
    static constexpr double HideHakemSelectionWait = 1.8;
    static constexpr double DealCardWait = 0.18;
    static constexpr double AutoHokmWait = 1.0;
    static constexpr double AutoCardWait = 0.8;
    static constexpr double TurnTickWait = 0.1;
    static constexpr double TrickResultWait = 0.4;
    static constexpr double NextTrickWait = 1.4;
    static constexpr double NextRoundWait = 2.0;

    explicit HokmCore(MatchRoomOps* room);

    // Inbound, from the room.
    engine::Routine StartGameSequence();
    void SelectHokmFromPlayer(const SeatedPlayer* player, int selectedSuit);
    void PlayerPlayCard(const SeatedPlayer* player, int cardId);
    void SyncStateToPlayer(SeatedPlayer* player);

    // Card model and trick rules (the rules themselves are RoundState's).
    void CreateAllCards();
    void PrepareShuffledDeck(std::vector<HokmCard>& targetDeck);
    // PrepareShuffledDeck from the next committed seed of `deals`, after
    // sending the room its commitment.
    void PrepareCommittedDeck(std::vector<HokmCard>& targetDeck);
    void ShuffleDeck(std::vector<HokmCard>& deck);
    HokmCard GetCardById(int cardId) const;
    static int GetRankPower(CardRank rank) { return static_cast<int>(rank); }
    static int GetNextPlayerIndex(int index) { return (index + 1) % SeatCount; }
    std::vector<int> GetLegalCards(int playerIndex) const;
    bool IsCardBetter(const HokmCard& challenger, const HokmCard& currentWinner, CardSuit leadSuit) const;
    int GetCurrentTrickWinner() const;
    // The round in play (hands, trick, trump, turn, tricks taken): a value
    // that steps without a clock; a copy is a position for searches and checks.
    const RoundState& Round() const { return round_; }
    // The round's state by the names of the match sequence's data model.
    const std::array<std::vector<int>, SeatCount>& playerHands() const { return round_.Hands(); }
    const std::vector<TrickCard>& currentTrick() const { return round_.Trick(); }
    int32_t hokmSuit() const { return round_.Trump(); }
    int32_t currentTurnPlayerIndex() const { return round_.Turn(); }
    const std::array<int32_t, 2>& roundTrickScores() const { return round_.TeamTricks(); }
    // Every card played this round, in play order: what every seat has seen.
    const std::vector<TrickCard>& roundPlays() const { return roundPlays_; }
    // The sequence's own state, set only by its steps.
    HokmGamePhase phase() const { return phase_; }
    // The trump of this round is fixed.
    bool hokmSelected() const { return hokmSelected_; }
    // A human's turn timer is running and no card was played since it started.
    bool waitingForCard() const { return waitingForCard_; }
    // For tests and benchmarks only: the round itself, to place an exact
    // position (hands, trick, trump, turn) that the match sequence would take
    // long to reach. The engine's own steps never go through it.
    RoundState& RoundForTests() { return round_; }

    // Match sequence steps (public so tests can drive single steps).
    engine::Routine StartFirstRoundWithAceSelection();
    engine::Routine SelectHakemByFirstAce();
    engine::Routine StartRoundWithCurrentHakem();
    engine::Routine DealCardsToPlayer(int playerIndex, int amount);
    engine::Routine DealFirstCardsBeforeHokm();
    engine::Routine DealRemainingCards();
    engine::Routine StartHokmSelection();
    void SelectHokmByServerAuto();
    void StartTurn(int playerIndex);
    engine::Routine TurnTimer(int playerIndex);
    engine::Routine AutoPlayAfterDelay(int playerIndex, double delay);
    bool TryPlayCard(int playerIndex, int cardId);
    engine::Routine ResolveTrickAfterDelay();
    engine::Routine FinishRound(int winnerTeam);
    void ResetRoundData();
    void ResetRoundDataKeepHakem();

    // Bot policy: memoryless, deterministic, looks only at the acting seat's
    // hand, the current trick and the trump suit.
    void PlayBestCardForPlayer(int playerIndex);
    // The same play when the seat policy decides elsewhere: waits (a frame at
    // a time, never holding the loop) for the choice begun by BeginServerCard,
    // then plays it if the turn is still the seat's. A null pending choice
    // plays through PlayBestCardForPlayer at once.
    engine::Routine PlayServerCard(int playerIndex, std::shared_ptr<PendingChoice> pending);
    std::shared_ptr<PendingChoice> BeginServerCard(int playerIndex);
    int ChooseBestCard(int playerIndex, const std::vector<int>& legalCards);
    int ChooseSmartLeadCard(int playerIndex, const std::vector<int>& legalCards) const;
    bool WouldCardWin(int cardId) const;
    int GetLowestPowerCard(const std::vector<int>& cards) const;
    int GetCardPowerForDiscard(int cardId) const;
    int CalculateBestSuitForHakem() const;

    // Fields, in the order of the match sequence's data model; the round's
    // hands, trick, trump, turn and trick counts are the private round_, and
    // the phase and the two flags are private too (read through the above).
    MatchRoomOps* matchRoom;
    std::vector<HokmCard> allCards;
    std::vector<HokmCard> hakemSelectionDeck;
    std::vector<HokmCard> dealDeck;
    int32_t hakemPlayerIndex = -1;
    std::array<int32_t, 2> matchRoundScores{0, 0};

    // The seeds and commitments of this match's decks.
    DealLedger deals;

    // Test and tool hook: when set, ShuffleDeck and PrepareCommittedDeck call it instead of shuffling,
    // so scripted deals are reproducible. It receives the 52 cards in id order.
    std::function<void(std::vector<HokmCard>& deck)> deckArranger;

    // When set, the server's own plays ask it first (see SeatPolicy); unset,
    // the fixed policy plays every seat. Not owned.
    SeatPolicy* seatPolicy = nullptr;
    // Cards the seat policy chose that the rules refused; the fixed policy
    // then played instead.
    int refusedPolicyCards = 0;

private:
    // The round in play: the engine deals it card by card, plays and scores
    // it through its steps and starts it afresh every round.
    RoundState round_;
    std::vector<TrickCard> roundPlays_;
    HokmGamePhase phase_ = HokmGamePhase::None;
    bool hokmSelected_ = false;
    bool waitingForCard_ = false;

    std::shared_ptr<PendingChoice> BeginServerTrump();
    engine::Routine SelectHokmByServer(std::shared_ptr<PendingChoice> pending);
    void ApplyServerTrump(int suit);

    // The seat whose turn ran out and whose play the server is waiting for;
    // its own late card or trump is ignored meanwhile.
    int serverChoosingSeat_ = -1;

    HokmCard CardOf(int cardId) const;
    int LowestPowerWhere(const std::vector<int>& cards, const std::function<bool(int)>& keep) const;
};

}  // namespace rules
