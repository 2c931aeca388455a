#pragma once
// What client code hears from its player object: the decoded record of every
// targeted call (HokmCalls.h, PrivateTableCalls.h), plus the local player's
// start and field changes. The match view, the menus and the headless bots
// implement the hooks they need; the rest stay no-ops (as for a view that
// does not exist).
//
// There is one hook per targeted call, `On(const TargetX& call)`, made from
// the list HOKM_TARGET_CALLS, so a new call needs no edit here. A listener
// picks the calls it cares about by overriding their overloads, and begins
// with `using protocol::HokmPlayerListener::On;` so that the overloads it
// does not override stay visible (and the compiler does not warn that they
// are hidden):
//
//     class Scoreboard : public protocol::HokmPlayerListener {
//     public:
//         using protocol::HokmPlayerListener::On;
//         void On(const protocol::TargetTrickFinished& call) override;
//     };
//
// Hooks run on the main loop while the call is being read; the record is
// the player object's and lives only for the call.
#include "protocol/HokmCalls.h"

namespace protocol {

// A forward declaration is enough for references, and HokmPlayer.h includes this header, so
// including it back would make a cycle.
class HokmPlayer;

class HokmPlayerListener {
public:
    // Destroying a listener does not take it off a player's list; call RemoveListener first if the
    // player lives on.
    virtual ~HokmPlayerListener() = default;

    virtual void OnLocalPlayerReady(HokmPlayer&) {}
    virtual void OnSyncFieldsChanged(HokmPlayer&) {}

#define HOKM_LISTENER_HOOK(Call) \
    virtual void On(const Call&) {}
    HOKM_TARGET_CALLS(HOKM_LISTENER_HOOK)
#undef HOKM_LISTENER_HOOK
};

}  // namespace protocol
