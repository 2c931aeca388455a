#include "rules/HokmCore.h"

#include <algorithm>

#include "engine/Sodium.h"
#include "rules/DealGenerator.h"
#include "rules/RoundState.h"

namespace rules {

using engine::Routine;

namespace {
bool IsSeat(int index) { return index >= 0 && index < SeatCount; }

// Every deck's seed as the seats are sent it: seeds[i] for rounds[i].
protocol::TargetDealSeedsRevealed SeedsRevealed(const std::vector<CommittedDeal>& deals) {
    protocol::TargetDealSeedsRevealed reveal;
    for (const CommittedDeal& deal : deals) {
        reveal.rounds.push_back(deal.round);
        reveal.seeds.push_back(engine::HexOf(deal.seed));
    }
    return reveal;
}
}  // namespace

HokmCore::HokmCore(MatchRoomOps* room) : matchRoom(room) { CreateAllCards(); }

// ---------------------------------------------------------------- card model

void HokmCore::CreateAllCards() {
    allCards.clear();
    allCards.reserve(52);
    // Ids run from 0 to 51, suit by suit: suit 2 with rank 14 gets 13 * 2 + 14 - 2 = 38. Swapping
    // the loops would break CardOf, which uses the id as the index.
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 2; rank <= 14; ++rank)
            allCards.emplace_back(13 * suit + rank - 2, static_cast<CardSuit>(suit), static_cast<CardRank>(rank));
}

void HokmCore::PrepareShuffledDeck(std::vector<HokmCard>& targetDeck) {
    targetDeck.clear();
    targetDeck.insert(targetDeck.end(), allCards.begin(), allCards.end());
    ShuffleDeck(targetDeck);
}

void HokmCore::ShuffleDeck(std::vector<HokmCard>& deck) {
    if (deckArranger) {
        deckArranger(deck);
        return;
    }
    // A fresh seed per shuffle, so two shuffles never repeat each other.
    DealGenerator::Shuffle(deck, deals.NewSeed());
}

void HokmCore::PrepareCommittedDeck(std::vector<HokmCard>& targetDeck) {
    const CommittedDeal& deal = deals.Open();
    matchRoom->Broadcast(protocol::TargetDealCommitment{deal.round, engine::HexOf(deal.commitment)});
    targetDeck.assign(allCards.begin(), allCards.end());
    if (deckArranger) deckArranger(targetDeck);
    else DealGenerator::Shuffle(targetDeck, deal.seed);
}

HokmCard HokmCore::GetCardById(int cardId) const {
    for (const HokmCard& card : allCards)
        if (card.id == cardId) return card;
    return HokmCard(NoCard, CardSuit::Clubs, CardRank::Two);
}

// The trick rules themselves are the round's (RoundState).

std::vector<int> HokmCore::GetLegalCards(int playerIndex) const {
    if (!IsSeat(playerIndex)) return {};
    return RoundState::LegalCardsOf(round_.Hand(playerIndex), round_.Trick());
}

bool HokmCore::IsCardBetter(const HokmCard& challenger, const HokmCard& currentWinner, CardSuit leadSuit) const {
    return RoundState::IsCardBetter(challenger.id, currentWinner.id, static_cast<int>(leadSuit), round_.Trump());
}

HokmCard HokmCore::CardOf(int cardId) const {
    // Same result as GetCardById, without the scan: allCards[i].id == i.
    return IsCardId(cardId) ? allCards[cardId] : HokmCard(NoCard, CardSuit::Clubs, CardRank::Two);
}

int HokmCore::GetCurrentTrickWinner() const { return round_.TrickWinner(); }

// ------------------------------------------------------------ match sequence

Routine HokmCore::StartGameSequence() {
    matchRoom->BroadcastGameStarted();
    co_await StartFirstRoundWithAceSelection();
}

Routine HokmCore::StartFirstRoundWithAceSelection() {
    ResetRoundData();
    phase_ = HokmGamePhase::SelectingHakem;
    PrepareCommittedDeck(hakemSelectionDeck);
    co_await SelectHakemByFirstAce();
    co_await engine::Wait(HideHakemSelectionWait);
    matchRoom->BroadcastHideHakemSelectionUI();
    co_await StartRoundWithCurrentHakem();
}

// The card at position k, counting from 0, goes to seat k % 4, so a first ace at position 6 makes
// seat 2 the hakem. The cards shown here never enter playerHands; the round deals from dealDeck,
// which is shuffled separately.
Routine HokmCore::SelectHakemByFirstAce() {
    int seat = 0;
    for (const HokmCard& card : hakemSelectionDeck) {
        matchRoom->BroadcastHakemSelectionCard(seat, card.id, static_cast<int>(card.suit), static_cast<int>(card.rank));
        co_await engine::Wait(HakemCardWait);
        if (card.rank == CardRank::Ace) {
            hakemPlayerIndex = seat;
            matchRoom->BroadcastHakemSelected(seat);
            co_return;
        }
        seat = GetNextPlayerIndex(seat);
    }
}

Routine HokmCore::StartRoundWithCurrentHakem() {
    ResetRoundDataKeepHakem();
    matchRoom->BroadcastNewRoundStarted(hakemPlayerIndex);
    PrepareCommittedDeck(dealDeck);
    phase_ = HokmGamePhase::FirstDeal;
    co_await DealFirstCardsBeforeHokm();
    phase_ = HokmGamePhase::WaitingForHokm;
    co_await StartHokmSelection();
    phase_ = HokmGamePhase::FinalDeal;
    co_await DealRemainingCards();
    phase_ = HokmGamePhase::Playing;
    round_.SetTurn(hakemPlayerIndex);
    StartTurn(hakemPlayerIndex);
}

Routine HokmCore::DealCardsToPlayer(int playerIndex, int amount) {
    for (int k = 0; k < amount; ++k) {
        if (dealDeck.empty()) co_return;
        int id = dealDeck.front().id;
        dealDeck.erase(dealDeck.begin());
        round_.DealCard(playerIndex, id);
        // The owner's view: the room hides the id from the other seats.
        matchRoom->SendCardDealtToClients(playerIndex, id);
        co_await engine::Wait(DealCardWait);
    }
}

Routine HokmCore::DealFirstCardsBeforeHokm() {
    co_await DealCardsToPlayer(hakemPlayerIndex, 5);
    co_await DealCardsToPlayer(GetNextPlayerIndex(hakemPlayerIndex), 5);
}

// After the first ten cards 42 are left. Five each to the other two seats leave 32, which is eight
// packets of four, two per seat, so every seat ends on 5 + 4 + 4 = 13.
Routine HokmCore::DealRemainingCards() {
    co_await DealCardsToPlayer((hakemPlayerIndex + 2) % SeatCount, 5);
    co_await DealCardsToPlayer((hakemPlayerIndex + 3) % SeatCount, 5);
    while (!dealDeck.empty()) {
        for (int k = 0; k < SeatCount && !dealDeck.empty(); ++k) {
            int seat = (hakemPlayerIndex + k) % SeatCount;
            co_await DealCardsToPlayer(seat, std::min<int>(4, static_cast<int>(dealDeck.size())));
        }
    }
}

Routine HokmCore::StartHokmSelection() {
    hokmSelected_ = false;
    round_.SetTrump(-1);
    matchRoom->BroadcastHokmSelectionStarted(hakemPlayerIndex, static_cast<int>(TurnTimeLimit));
    if (matchRoom->IsSeatBotOrAuto(hakemPlayerIndex)) {
        std::shared_ptr<PendingChoice> pending = BeginServerTrump();  // decided during the wait
        co_await engine::Wait(AutoHokmWait);
        co_await SelectHokmByServer(pending);
        co_return;
    }
    // Checked every frame, so the choice can arrive on any frame. The time
    // counts from the moment the choice opened, not from the start of the
    // frame it opened in (that frame's length went to the deal).
    const double opened = co_await engine::GameTimeNow();
    while (!hokmSelected_) {
        double now = co_await engine::GameTimeNow();
        if (now - opened >= TurnTimeLimit - 1e-9) break;
        co_await engine::NextFrame();
    }
    if (!hokmSelected_) co_await SelectHokmByServer(BeginServerTrump());
}

void HokmCore::SelectHokmFromPlayer(const SeatedPlayer* player, int selectedSuit) {
    if (phase_ != HokmGamePhase::WaitingForHokm || !player) return;
    if (player->SeatIndex() != hakemPlayerIndex) return;
    if (selectedSuit < 0 || selectedSuit > 3 || hokmSelected_ || serverChoosingSeat_ == hakemPlayerIndex) return;
    hokmSelected_ = true;
    round_.SetTrump(selectedSuit);
    matchRoom->BroadcastHokmSelected(selectedSuit);
}

void HokmCore::SelectHokmByServerAuto() {
    if (hokmSelected_) return;
    ApplyServerTrump(seatPolicy ? seatPolicy->ChooseTrump(*this, hakemPlayerIndex) : -1);
}

void HokmCore::ApplyServerTrump(int suit) {
    int trump = suit >= 0 && suit <= 3 ? suit : CalculateBestSuitForHakem();
    round_.SetTrump(trump);
    hokmSelected_ = true;
    matchRoom->BroadcastHokmSelected(trump);
}

std::shared_ptr<PendingChoice> HokmCore::BeginServerTrump() {
    return seatPolicy ? seatPolicy->BeginTrump(*this, hakemPlayerIndex) : nullptr;
}

Routine HokmCore::SelectHokmByServer(std::shared_ptr<PendingChoice> pending) {
    if (!pending) {
        SelectHokmByServerAuto();
        co_return;
    }
    if (!pending->Ready()) {
        serverChoosingSeat_ = hakemPlayerIndex;
        auto ready = [pending] { return pending->Ready(); };
        co_await engine::WaitUntil(ready);
        serverChoosingSeat_ = -1;
    }
    if (!hokmSelected_) ApplyServerTrump(pending->choice);
}

void HokmCore::StartTurn(int playerIndex) {
    if (phase_ != HokmGamePhase::Playing) return;
    round_.SetTurn(playerIndex);
    // The legal cards of the seat on turn: the room sends them to that seat only.
    matchRoom->BroadcastTurnStarted(playerIndex, TurnTimeLimit, GetLegalCards(playerIndex));
    if (matchRoom->IsSeatBotOrAuto(playerIndex)) {
        matchRoom->StartServerRoutine(AutoPlayAfterDelay(playerIndex, AutoCardWait));
    } else {
        matchRoom->StartServerRoutine(TurnTimer(playerIndex));
    }
}

Routine HokmCore::TurnTimer(int playerIndex) {
    waitingForCard_ = true;
    float remaining = TurnTimeLimit;
    // Each tick is due a fixed step after the turn's start, not after the
    // frame the last one went out in: a late frame delays one tick only, and
    // the rooms whose ticks fell into one late frame do not stay bunched.
    double due = co_await engine::GameTimeNow();
    // Single precision on purpose: 6.0f minus 0.1f steps gives 61 ticks, the
    // last one slightly negative and sent as 0.
    while (remaining > 0 && waitingForCard_ && round_.Turn() == playerIndex) {
        remaining = remaining - 0.1f;
        matchRoom->BroadcastTurnTimer(round_.Turn(), std::max(remaining, 0.0f), TurnTimeLimit);
        due += TurnTickWait;
        double now = co_await engine::GameTimeNow();
        co_await engine::Wait(due - now);
    }
    if (waitingForCard_ && round_.Turn() == playerIndex)
        co_await PlayServerCard(playerIndex, BeginServerCard(playerIndex));
}

Routine HokmCore::AutoPlayAfterDelay(int playerIndex, double delay) {
    std::shared_ptr<PendingChoice> pending = BeginServerCard(playerIndex);  // decided during the wait
    co_await engine::Wait(delay);
    if (phase_ == HokmGamePhase::Playing && round_.Turn() == playerIndex)
        co_await PlayServerCard(playerIndex, pending);
}

void HokmCore::PlayerPlayCard(const SeatedPlayer* player, int cardId) {
    if (!player || phase_ != HokmGamePhase::Playing) return;
    int turn = round_.Turn();
    if (player->SeatIndex() != turn || serverChoosingSeat_ == turn) return;
    TryPlayCard(turn, cardId);
}

bool HokmCore::TryPlayCard(int playerIndex, int cardId) {
    // The round refuses a seat not on turn, a full trick (being resolved), a
    // card not in the hand or not legal, and then changes nothing.
    if (!round_.Play(playerIndex, cardId)) return false;

    waitingForCard_ = false;
    roundPlays_.emplace_back(playerIndex, cardId);
    matchRoom->BroadcastCardPlayed(playerIndex, cardId);
    if (round_.TrickFull()) {
        matchRoom->StartServerRoutine(ResolveTrickAfterDelay());
    } else {
        StartTurn(GetNextPlayerIndex(playerIndex));
    }
    return true;
}

Routine HokmCore::ResolveTrickAfterDelay() {
    co_await engine::Wait(TrickResultWait);
    // Scored now, taken off the table after the wait: meanwhile the full
    // trick still refuses every card.
    int winner = round_.ScoreTrick();
    if (winner < 0) co_return;
    int team = winner % 2;
    const std::array<int, 2>& roundTrickScores = round_.TeamTricks();
    matchRoom->BroadcastTrickFinished(winner, team, roundTrickScores[0], roundTrickScores[1]);
    co_await engine::Wait(NextTrickWait);
    round_.CompleteTrick();
    if (roundTrickScores[team] >= TricksToWinRound) {
        matchRoom->StartServerRoutine(FinishRound(team));
    } else {
        StartTurn(winner);
    }
}

Routine HokmCore::FinishRound(int winnerTeam) {
    phase_ = HokmGamePhase::RoundFinished;
    matchRoundScores[winnerTeam] += 1;
    matchRoom->BroadcastRoundFinished(winnerTeam, matchRoundScores[0], matchRoundScores[1]);
    matchRoom->BroadcastMatchScoreUpdated(matchRoundScores[0], matchRoundScores[1]);
    if (matchRoundScores[winnerTeam] >= MatchWinScore) {
        matchRoom->Broadcast(SeedsRevealed(deals.Rounds()));
        // The room may settle and retire itself from here on: touch nothing after.
        matchRoom->FinishMatch(winnerTeam, matchRoundScores[0], matchRoundScores[1]);
        co_return;
    }
    co_await engine::Wait(NextRoundWait);
    if (winnerTeam != hakemPlayerIndex % 2) hakemPlayerIndex = GetNextPlayerIndex(hakemPlayerIndex);
    co_await StartRoundWithCurrentHakem();
}

void HokmCore::ResetRoundData() {
    hokmSelected_ = false;
    round_.Reset();
    roundPlays_.clear();
}

void HokmCore::ResetRoundDataKeepHakem() {
    ResetRoundData();
    matchRoom->BroadcastRoundScores(0, 0);
}

void HokmCore::SyncStateToPlayer(SeatedPlayer* player) {
    if (!player) return;
    protocol::TargetSyncCurrentGameState snapshot;
    snapshot.hakemIndex = hakemPlayerIndex;
    snapshot.currentHokmSuit = round_.Trump();
    snapshot.phase = static_cast<int>(phase_);
    int seat = player->SeatIndex();
    if (IsSeat(seat)) snapshot.ownHandCards = round_.Hand(seat);
    for (int s = 0; s < SeatCount; ++s) snapshot.handCounts[s] = static_cast<int>(round_.Hand(s).size());
    snapshot.team0TrickScore = round_.TeamTricks()[0];
    snapshot.team1TrickScore = round_.TeamTricks()[1];
    snapshot.currentTurnPlayerIndex = round_.Turn();
    matchRoom->SendStateSnapshot(*player, snapshot);
}

// ---------------------------------------------------------------- bot policy

void HokmCore::PlayBestCardForPlayer(int playerIndex) {
    std::vector<int> legal = GetLegalCards(playerIndex);
    if (legal.empty()) return;
    if (seatPolicy) {
        int card = seatPolicy->ChooseCard(*this, playerIndex, legal);
        if (card != NoCard) {
            // Success may already have started the next player's turn, so legal is out of date by
            // then. A refusal changes no state, and the fixed policy can still pick from the same
            // list.
            if (TryPlayCard(playerIndex, card)) return;
            ++refusedPolicyCards;  // never leave the turn unplayed
        }
    }
    TryPlayCard(playerIndex, ChooseBestCard(playerIndex, legal));
}

std::shared_ptr<PendingChoice> HokmCore::BeginServerCard(int playerIndex) {
    if (!seatPolicy || phase_ != HokmGamePhase::Playing) return nullptr;
    std::vector<int> legal = GetLegalCards(playerIndex);
    if (legal.size() < 2) return nullptr;  // nothing to decide
    return seatPolicy->BeginCard(*this, playerIndex, legal);
}

Routine HokmCore::PlayServerCard(int playerIndex, std::shared_ptr<PendingChoice> pending) {
    if (!pending) {
        PlayBestCardForPlayer(playerIndex);
        co_return;
    }
    if (!pending->Ready()) {
        serverChoosingSeat_ = playerIndex;
        auto ready = [pending] { return pending->Ready(); };
        co_await engine::WaitUntil(ready);
        serverChoosingSeat_ = -1;
        if (phase_ != HokmGamePhase::Playing || round_.Turn() != playerIndex) co_return;
    }
    if (pending->choice != NoCard) {
        if (TryPlayCard(playerIndex, pending->choice)) co_return;
        ++refusedPolicyCards;  // never leave the turn unplayed
    }
    std::vector<int> legal = GetLegalCards(playerIndex);
    if (!legal.empty()) TryPlayCard(playerIndex, ChooseBestCard(playerIndex, legal));
}

int HokmCore::ChooseBestCard(int playerIndex, const std::vector<int>& legalCards) {
    const std::vector<TrickCard>& trick = round_.Trick();
    if (trick.empty()) return ChooseSmartLeadCard(playerIndex, legalCards);
    TrickCard winning = RoundState::WinningPlayOf(trick, round_.Trump());
    if (winning.playerIndex % 2 != playerIndex % 2) {
        // The cheapest of the legal cards that would take the lead, in list
        // order: the same pick as GetLowestPowerCard over that sub-list.
        // (WouldCardWin of each, against the winning card found once.)
        int lead = SuitOfCard(trick[0].cardId), trump = round_.Trump();
        auto wouldWin = [&](int id) { return RoundState::IsCardBetter(id, winning.cardId, lead, trump); };
        int cheapestWinning = LowestPowerWhere(legalCards, wouldWin);
        if (cheapestWinning != NoCard) return cheapestWinning;
    }
    return GetLowestPowerCard(legalCards);
}

int HokmCore::ChooseSmartLeadCard(int /*playerIndex*/, const std::vector<int>& legalCards) const {
    int trump = round_.Trump();
    int cheapestNonTrump = LowestPowerWhere(legalCards, [trump](int id) { return SuitOfCard(id) != trump; });
    return cheapestNonTrump != NoCard ? cheapestNonTrump : GetLowestPowerCard(legalCards);
}

bool HokmCore::WouldCardWin(int cardId) const {
    // Asked only for the seat on turn, which has no card in the trick yet.
    return RoundState::WouldTakeTrick(round_.Trick(), cardId, round_.Trump());
}

int HokmCore::GetLowestPowerCard(const std::vector<int>& cards) const {
    return LowestPowerWhere(cards, [](int) { return true; });
}

int HokmCore::LowestPowerWhere(const std::vector<int>& cards, const std::function<bool(int)>& keep) const {
    // Strictly lower replaces, so ties keep the earlier card.
    int best = NoCard;
    int bestPower = 0;
    for (int id : cards) {
        if (!keep(id)) continue;
        int power = GetCardPowerForDiscard(id);
        if (best == NoCard || power < bestPower) {
            best = id;
            bestPower = power;
        }
    }
    return best;
}

int HokmCore::GetCardPowerForDiscard(int cardId) const {
    HokmCard card = CardOf(cardId);
    return GetRankPower(card.rank) + (static_cast<int>(card.suit) == round_.Trump() ? 100 : 0);
}

int HokmCore::CalculateBestSuitForHakem() const {
    int totals[4] = {0, 0, 0, 0};
    if (IsSeat(hakemPlayerIndex))
        for (int id : round_.Hand(hakemPlayerIndex)) totals[SuitOfCard(id)] += RankOfCard(id);
    int best = 0;
    for (int suit = 1; suit < 4; ++suit)
        if (totals[suit] > totals[best]) best = suit;
    return best;
}

}  // namespace rules
