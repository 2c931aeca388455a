#pragma once
// Relays emotes between the seats of a running match: an emote id the
// server knows (1..emoteCount), at most one per player per interval, and
// none while another seat's trump choice panel is open (the hakem chooses
// undisturbed). Every loaded seat, the sender's too, hears TargetEmote with
// the sender's seat; what is dropped is dropped silently, as a request that
// does not fit the state. Muting is the client's: the server always relays.
//
// Lifetime: owned by the network manager; it keeps one time per player
// object that sent, forgotten when that object goes (Forget). Main thread only.
#include <unordered_map>

#include "protocol/HokmPlayer.h"
#include "server/MatchRoom.h"

namespace server {

class EmoteRelay {
public:
    double intervalSeconds = 2;
    int emoteCount = 6;

    // True when the emote went out.
    bool Relay(MatchRoom& room, protocol::HokmPlayer* sender, int emoteId, double now);
    void Forget(const protocol::HokmPlayer* player) { lastSent_.erase(player); }
    size_t TrackedPlayers() const { return lastSent_.size(); }

private:
    static bool DuringOthersTrumpChoice(const MatchRoom& room, int seat);

    std::unordered_map<const protocol::HokmPlayer*, double> lastSent_;
};

}  // namespace server
