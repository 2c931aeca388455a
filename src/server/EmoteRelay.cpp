/*
 * Checks an emote against the sender's seat, the match phase and the sender's last send time, then
 * sends it to the loaded seats.
 */
#include "server/EmoteRelay.h"

namespace server {

bool EmoteRelay::Relay(MatchRoom& room, protocol::HokmPlayer* sender, int emoteId, double now) {
    if (!sender || emoteId < 1 || emoteId > emoteCount) return false;
    if (room.state != MatchRoomState::Playing) return false;
    int seat = sender->PlayerIndex();
    if (seat < 0 || seat > 3 || room.players[seat] != sender || !room.gameplayLoaded[seat]) return false;
    if (DuringOthersTrumpChoice(room, seat)) return false;
    auto last = lastSent_.find(sender);
    if (last != lastSent_.end() && now - last->second < intervalSeconds) return false;
    // Written only after every check has passed, so a refused emote does not prolong the wait.
    lastSent_[sender] = now;
    protocol::TargetEmote emote{seat, emoteId};
    for (int i = 0; i < 4; ++i)
        if (room.players[i] && room.gameplayLoaded[i]) room.players[i]->Send(emote);
    return true;
}

bool EmoteRelay::DuringOthersTrumpChoice(const MatchRoom& room, int seat) {
    const rules::HokmCore* core = room.hokmCore.get();
    // The hakem may still send during the choice; the other three seats may not.
    return core && core->phase() == rules::HokmGamePhase::WaitingForHokm && core->hakemPlayerIndex != seat;
}

}  // namespace server
