/*
 * Draws a seed for each deck, binds it to the match and round by a hash, and keeps the deals in
 * the order opened, so a deal's index equals its round.
 */
#include "rules/DealLedger.h"

#include "engine/Random.h"

namespace rules {

DealSeed DealLedger::NewSeed() const { return seedSource ? seedSource() : engine::SecureRandom32(); }

const CommittedDeal& DealLedger::Open() {
    CommittedDeal deal;
    deal.round = static_cast<int>(rounds_.size());
    deal.seed = NewSeed();
    deal.commitment = Commitment(deal.seed, matchId, deal.round);
    rounds_.push_back(deal);
    // The reference holds only until the next Open, whose push_back may move the deals.
    return rounds_.back();
}

engine::Bytes32 DealLedger::Commitment(const DealSeed& seed, const std::string& matchId, int round) {
    std::vector<uint8_t> message(seed.begin(), seed.end());
    message.insert(message.end(), matchId.begin(), matchId.end());
    const uint32_t r = static_cast<uint32_t>(round);
    // Round 1 appends 00 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8) message.push_back(static_cast<uint8_t>(r >> shift));
    return engine::Sha256(message.data(), message.size());
}

DealSeed DealLedger::ReproducibleSeed() {
    DealSeed seed{};
    for (size_t word = 0; word < 4; ++word) {
        uint64_t value = engine::NextSeed();
        // Lowest byte first, whatever the machine's byte order.
        for (size_t b = 0; b < 8; ++b) seed[word * 8 + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    return seed;
}

}  // namespace rules
