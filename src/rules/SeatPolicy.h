#pragma once
// A second opinion for the server's own plays. When a HokmCore holds one, the
// trump of a bot, absent or timed-out hakem and the card of a bot, absent or
// timed-out seat are asked of it first; an answer of "no choice" leaves the
// decision to the engine's fixed policy. Without one, the fixed policy plays
// every seat.
//
// Lifetime: owned by whoever installs it (the room, the simulator); it must
// outlive the engine's routines. Called on the main loop only.
#include <vector>

namespace rules {

class HokmCore;

class SeatPolicy {
public:
    virtual ~SeatPolicy() = default;
    // A card of legalCards for the seat on turn, or NoCard for the fixed policy.
    virtual int ChooseCard(const HokmCore& core, int seat, const std::vector<int>& legalCards) = 0;
    // A suit 0..3 for the hakem, or -1 for the fixed policy.
    virtual int ChooseTrump(const HokmCore& core, int hakem) = 0;
};

}  // namespace rules
