#pragma once
// A second opinion for the server's own plays. When a HokmCore holds one, the
// trump of a bot, absent or timed-out hakem and the card of a bot, absent or
// timed-out seat are asked of it first; an answer of "no choice" leaves the
// decision to the engine's fixed policy. Without one, the fixed policy plays
// every seat.
//
// Lifetime: owned by whoever installs it (the room, the simulator); it must
// outlive the engine's routines. Called on the main loop only.
//
// A policy may also decide elsewhere (a worker thread): BeginCard/BeginTrump
// then hand back a PendingChoice that the engine's routine polls once a frame
// and plays when it is ready; the room's main loop is never held.
#include <atomic>
#include <memory>
#include <vector>

namespace rules {

class HokmCore;

// One decision being made elsewhere. The deciding thread writes choice, then
// sets ready (release); the main loop reads choice once Ready() is true.
struct PendingChoice {
    std::atomic<bool> ready{false};
    int choice = -1;  // a card id, a suit 0..3, or -1 (NoCard) for the fixed policy

    bool Ready() const { return ready.load(std::memory_order_acquire); }
    void Finish(int value) {
        choice = value;
        ready.store(true, std::memory_order_release);
    }
};

class SeatPolicy {
public:
    virtual ~SeatPolicy() = default;
    // A card of legalCards for the seat on turn, or NoCard for the fixed policy.
    virtual int ChooseCard(const HokmCore& core, int seat, const std::vector<int>& legalCards) = 0;
    // A suit 0..3 for the hakem, or -1 for the fixed policy.
    virtual int ChooseTrump(const HokmCore& core, int hakem) = 0;

    // Starts the same decision elsewhere, from the view of this moment; nullptr
    // means "ask ChooseCard/ChooseTrump when the choice is due" (the default).
    virtual std::shared_ptr<PendingChoice> BeginCard(const HokmCore&, int /*seat*/, const std::vector<int>& /*legal*/) {
        return nullptr;
    }
    virtual std::shared_ptr<PendingChoice> BeginTrump(const HokmCore&, int /*hakem*/) { return nullptr; }
};

}  // namespace rules
