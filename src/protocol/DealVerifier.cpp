/*
 * Checks that the cards shown, dealt and played in a match agree with commitments announced
 * beforehand. The On overloads record what arrives per deck number: deck 0 is the hakem selection,
 * decks from 1 are the dealt rounds. Once the seeds are revealed, each is tested against its
 * commitment, and the deck it generates is compared with the record in CheckRound. A problem at
 * any point makes the outcome Failed for good, until Reset; only a still pending outcome becomes
 * Verified.
 */
#include "protocol/DealVerifier.h"

#include <algorithm>

#include "engine/Log.h"
#include "rules/DealGenerator.h"
#include "rules/DealLedger.h"

namespace protocol {

void DealVerifier::Reset(const std::string& matchId) {
    *this = DealVerifier{};
    // The id is an input of every commitment, so it must be the one the commitments were made
    // with, or no seed will match.
    matchId_ = matchId;
}

DealVerifier::Round* DealVerifier::Current() {
    auto it = rounds_.find(current_);
    // Looks the round up without creating it, so callers get null until a commitment for the
    // current deck has arrived.
    return it == rounds_.end() ? nullptr : &it->second;
}

void DealVerifier::Problem(int round, const std::string& text) {
    std::string line = "round " + std::to_string(round) + ": " + text;
    engine::Log::Warning("[DealVerifier] match " + matchId_ + " " + line);
    problems.push_back(line);
    outcome = Outcome::Failed;
}

void DealVerifier::On(const TargetDealCommitment& call) {
    const int round = call.round;
    const std::string& commitmentHex = call.commitment;
    if (round < 0 || round > 1000) return;  // no match has that many decks
    auto it = rounds_.find(round);
    if (it != rounds_.end()) {
        // Sent again after a late load: it must not have changed.
        if (it->second.commitment != commitmentHex) Problem(round, "the commitment changed");
        current_ = std::max(current_, round);
        return;
    }
    Round& r = rounds_[round];
    r.commitment = commitmentHex;
    // Comes from the round start or state sync received before this commitment; a negative value
    // means unknown and turns the seat checks off.
    r.hakem = pendingHakem_;
    // Without a round start just before, cards may have been dealt unseen, and the first card
    // recorded need not be the deck's first. Comparing by position would then report false
    // mismatches.
    if (lateLoad_ && !awaitingCommitment_) r.dealSeen = false;  // resent after a late load
    current_ = std::max(current_, round);
    awaitingCommitment_ = false;
}

void DealVerifier::On(const TargetHakemSelectionCard& call) {
    auto it = rounds_.find(0);
    if (it == rounds_.end()) {
        Problem(0, "a hakem-selection card came before the deck's commitment");
        return;
    }
    if (it->second.shownOrDealt.size() >= 52) return Problem(0, "more than 52 hakem-selection cards");
    it->second.shownOrDealt.push_back(call.cardId);
}

void DealVerifier::On(const TargetNewRoundStarted& call) {
    pendingHakem_ = call.hakemIndex;
    awaitingCommitment_ = true;
}

void DealVerifier::On(const TargetSyncCurrentGameState& call) {
    lateLoad_ = true;
    pendingHakem_ = call.hakemIndex;
    // Part of this deal may have been missed, so its positions no longer count. A hakem already
    // recorded is kept; only an unknown one is filled in.
    if (Round* r = Current()) {
        r->dealSeen = false;
        if (r->hakem < 0) r->hakem = call.hakemIndex;
    }
}

void DealVerifier::On(const TargetCardDealt& call) {
    // Until the new commitment arrives, current_ still names the previous deck, hence the + 1:
    // with current_ at 2 the report says round 3. Dropping the flag keeps the following cards from
    // repeating it.
    if (awaitingCommitment_) {
        Problem(current_ + 1, "a card was dealt before the deck's commitment");
        awaitingCommitment_ = false;
    }
    Round* r = Current();
    if (!r || current_ < 1) return;
    if (r->shownOrDealt.size() >= 52) return Problem(current_, "more than 52 cards dealt");
    // Both lists grow together, so index k means the same card in each and also its position in
    // the deck.
    r->shownOrDealt.push_back(call.visibleCardId);
    r->dealtOwners.push_back(call.ownerPlayerIndex);
}

void DealVerifier::On(const TargetCardPlayed& call) {
    Round* r = Current();
    if (!r || current_ < 1) return;
    if (r->plays.size() >= 52) return Problem(current_, "more than 52 cards played");
    r->plays.emplace_back(call.playedByPlayerIndex, call.cardId);
}

void DealVerifier::On(const TargetDealSeedsRevealed& call) {
    if (revealed_) return;
    const std::vector<int>& rounds = call.rounds;
    const std::vector<std::string>& seeds = call.seeds;
    revealed_ = true;
    std::map<int, std::string> seedOf;
    // Pairs by position and ignores a surplus on either side; for a repeated round number the last
    // seed wins. Three rounds with two seeds leave the third to be reported below as having no
    // seed.
    for (size_t i = 0; i < rounds.size() && i < seeds.size(); ++i) seedOf[rounds[i]] = seeds[i];
    for (const auto& [number, round] : rounds_) {
        auto found = seedOf.find(number);
        rules::DealSeed seed{};
        if (found == seedOf.end()) {
            Problem(number, "no seed was revealed");
            continue;
        }
        if (!engine::Bytes32FromHex(found->second, seed)) {
            Problem(number, "the revealed seed is not 64 hexadecimal digits");
            continue;
        }
        // Must pass before the deck is compared: only a seed that matches the earlier commitment
        // shows what the deck was fixed to be.
        if (engine::HexOf(rules::DealLedger::Commitment(seed, matchId_, number)) != round.commitment) {
            Problem(number, "the revealed seed does not match its commitment");
            continue;
        }
        CheckRound(number, round, rules::DealGenerator::Deck(seed));
    }
    if (rounds_.empty()) Problem(0, "no deck was committed");
    if (outcome == Outcome::Pending) outcome = Outcome::Verified;
}

// Reports at most one problem per deck, the first found, and compares only as many cards as were
// recorded.
void DealVerifier::CheckRound(int number, const Round& round, const std::vector<int>& deck) {
    const std::vector<int>& seen = round.shownOrDealt;
    if (number == 0) {
        if (!round.dealSeen) return;
        for (size_t i = 0; i < seen.size() && i < deck.size(); ++i)
            if (seen[i] != deck[i])
                return Problem(0, "hakem-selection card " + std::to_string(i + 1) + " was " + rules::CardName(seen[i]) +
                                      ", the seed gives " + rules::CardName(deck[i]));
        return;
    }
    if (round.dealSeen) {
        for (size_t k = 0; k < seen.size() && k < deck.size(); ++k) {
            if (round.hakem >= 0 && round.dealtOwners[k] != rules::DealSeatOfCard(round.hakem, static_cast<int>(k)))
                return Problem(number, "dealt card " + std::to_string(k + 1) + " went to the wrong seat");
            // A card recorded as -1 has no visible id, so only its seat is checked.
            if (seen[k] != -1 && seen[k] != deck[k])
                return Problem(number, "dealt card " + std::to_string(k + 1) + " was " + rules::CardName(seen[k]) +
                                           ", the seed deals " + rules::CardName(deck[k]));
        }
    }
    // Seats follow from the hakem, so plays cannot be checked without one. They are checked even
    // when the deal was not fully seen, which still covers a round joined late.
    if (round.hakem < 0) return;
    for (const auto& [seat, card] : round.plays) {
        bool held = false;
        // Card and seat must agree at the same deck position: if the card played lies at index 6,
        // the play passes only when DealSeatOfCard gives the player's seat for 6.
        for (size_t k = 0; k < deck.size() && !held; ++k)
            held = deck[k] == card && rules::DealSeatOfCard(round.hakem, static_cast<int>(k)) == seat;
        if (!held)
            return Problem(number, "seat " + std::to_string(seat) + " played " + rules::CardName(card) +
                                       ", which the seed did not deal to it");
    }
}

void DealVerifier::On(const TargetMatchFinished&) {
    // The reveal has to come before the end of the match. A match that has already failed gets no
    // further entry here.
    if (!revealed_ && outcome == Outcome::Pending) Problem(current_ < 0 ? 0 : current_, "the seeds were not revealed");
}

}  // namespace protocol
