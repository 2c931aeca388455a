#pragma once
// The SeatPolicy a room installs in its engine: for each seat the server
// plays, asks which policy that seat gets (the room knows whether it is a
// test bot, an empty seat or a timed-out human) and lets the search bot
// choose, or leaves the choice to the fixed policy. The search sees the
// seat's own view only. With a SearchPool the search runs on the pool's
// workers (BeginCard/BeginTrump) and the engine plays the choice when it is
// ready; without one it runs on the spot.
//
// Lifetime: owned by the room (or simulator) next to its engine, which must
// not run routines after it is gone; the pool must outlive it. Main loop only.
#include <functional>
#include <memory>

#include "rules/BotPolicySettings.h"
#include "rules/SeatPolicy.h"

namespace rules {

class SearchPool;
struct SharedSearchStats;

class ServerSeatPolicy : public SeatPolicy {
public:
    ServerSeatPolicy(const SearchSettings& search, std::function<BotPolicyKind(int seat)> policyOfSeat,
                     std::function<double()> now = nullptr, SearchPool* pool = nullptr);

    int ChooseCard(const HokmCore& core, int seat, const std::vector<int>& legalCards) override;
    int ChooseTrump(const HokmCore& core, int hakem) override;
    std::shared_ptr<PendingChoice> BeginCard(const HokmCore& core, int seat, const std::vector<int>& legal) override;
    std::shared_ptr<PendingChoice> BeginTrump(const HokmCore& core, int hakem) override;

    // The decisions made on the spot and on the pool together; those of the pool alone.
    SearchStats Stats() const;
    SearchStats PoolStats() const;

private:
    std::shared_ptr<PendingChoice> Submit(bool trump, const HokmCore& core, int seat, const std::vector<int>& legal);

    std::function<BotPolicyKind(int)> policyOfSeat_;
    SearchSettings settings_;
    std::function<double()> now_;
    SearchBot search_;
    SearchPool* pool_;
    std::shared_ptr<SharedSearchStats> pooled_;
};

}  // namespace rules
