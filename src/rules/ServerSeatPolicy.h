#pragma once
// The SeatPolicy a room installs in its engine: for each seat the server
// plays, asks which policy that seat gets (the room knows whether it is a
// test bot, an empty seat or a timed-out human) and lets the search bot
// choose, or leaves the choice to the fixed policy. The search sees the
// seat's own view only.
//
// Lifetime: owned by the room (or simulator) next to its engine, which must
// not run routines after it is gone. Main loop only.
#include <functional>

#include "rules/BotPolicySettings.h"
#include "rules/SeatPolicy.h"

namespace rules {

class ServerSeatPolicy : public SeatPolicy {
public:
    ServerSeatPolicy(const SearchSettings& search, std::function<BotPolicyKind(int seat)> policyOfSeat,
                     std::function<double()> now = nullptr);

    int ChooseCard(const HokmCore& core, int seat, const std::vector<int>& legalCards) override;
    int ChooseTrump(const HokmCore& core, int hakem) override;

    const SearchBot& Search() const { return search_; }

private:
    std::function<BotPolicyKind(int)> policyOfSeat_;
    SearchBot search_;
};

}  // namespace rules
