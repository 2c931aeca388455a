#pragma once
// The committed deals of one match. Each deck the match uses (round 0: the
// hakem-selection deck; rounds 1, 2, ...: the deal of each round) comes from
// a fresh 32-byte seed. Before the deck's first card is shown the seats are
// sent its commitment
//
//   SHA-256(seed (32 bytes) || match id (its UTF-8 bytes) || round (4 bytes, big-endian))
//
// and at the match's end every seed, so anyone can check the commitment and
// rebuild the deck (DealGenerator). The seed has 256 bits of entropy, so the
// commitment reveals nothing before the end.
//
// Lifetime: a member of the match's engine. Main loop only.
#include <functional>
#include <string>
#include <vector>

#include "rules/DealGenerator.h"

namespace rules {

struct CommittedDeal {
    int round = 0;
    DealSeed seed{};
    engine::Bytes32 commitment{};
};

class DealLedger {
public:
    using SeedSource = std::function<DealSeed()>;

    // Part of every commitment; set by the room before the match starts.
    std::string matchId;
    // Where seeds come from; unset: the operating system's secure source.
    // Simulations set a reproducible source (ReproducibleSeed).
    SeedSource seedSource;

    // Draws the next round's seed and commits to it.
    const CommittedDeal& Open();
    const std::vector<CommittedDeal>& Rounds() const { return rounds_; }
    DealSeed NewSeed() const;

    static engine::Bytes32 Commitment(const DealSeed& seed, const std::string& matchId, int round);
    // 32 bytes from the process-wide seed source (engine/Random): fixed by
    // SetSeedSourceSeed, so a simulation's deals repeat. Never for real play.
    static DealSeed ReproducibleSeed();

private:
    std::vector<CommittedDeal> rounds_;
};

}  // namespace rules
