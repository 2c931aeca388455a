// Handlers and request helpers of the private-table and emote calls.
#include "protocol/PrivateTableCalls.h"

#include "engine/Log.h"
#include "protocol/HokmPlayer.h"

namespace protocol {

// ---- commands (server side) ----

void Handle(HokmPlayer& p, const CmdCreatePrivateTable& c) {
    // The join values go onto the player object first, because the create call gets nothing but
    // the player pointer and has no other way to receive the name, character, account and token.
    p.StoreJoinValues(c.username, c.selectedCharacter, c.userId, c.sessionToken);
    p.Server()->CreatePrivateTable(&p);
}
void Handle(HokmPlayer& p, const CmdJoinPrivateTable& c) {
    p.StoreJoinValues(c.username, c.selectedCharacter, c.userId, c.sessionToken);
    // The code is passed as an argument since it is not one of the values StoreJoinValues keeps.
    p.Server()->JoinPrivateTable(&p, c.code);
}
void Handle(HokmPlayer& p, const CmdSwapPrivateSeats& c) { p.Server()->SwapPrivateSeats(&p, c.seatA, c.seatB); }
void Handle(HokmPlayer& p, const CmdStartPrivateTable&) { p.Server()->StartPrivateTable(&p); }
void Handle(HokmPlayer& p, const CmdSendEmote& c) { p.Server()->SendEmote(&p, c.emoteId); }

// ---- targeted calls (client side) ----

void Handle(HokmPlayer& p, const TargetPrivateTableCreated& c) {
    engine::Log::Info("[PrivateTable] Created a table");  // the code opens the table: not logged
    // The lambda may capture the record by reference because TellListeners calls every listener
    // before it returns.
    p.TellListeners([&](HokmPlayerListener& l) { l.OnPrivateTableCreated(c.code); });
}
void Handle(HokmPlayer& p, const TargetPrivateTableRefused& c) {
    // The reason is logged as its PrivateTableRefusal number, so a wrong code reads "reason 1".
    engine::Log::Info("[PrivateTable] Refused, reason " + std::to_string(c.reason));
    p.TellListeners([&](HokmPlayerListener& l) { l.OnPrivateTableRefused(c.reason, c.retryAfterSeconds); });
}
void Handle(HokmPlayer& p, const TargetPrivateTableSeats& c) {
    p.TellListeners([&](HokmPlayerListener& l) {
        l.OnPrivateTableSeats(c.code, c.hostSeat, c.ownSeat, c.usernames, c.selectedCharacters, c.botsFillEmptySeats);
    });
}
void Handle(HokmPlayer& p, const TargetEmote& c) {
    p.TellListeners([&](HokmPlayerListener& l) { l.OnEmote(c.seat, c.emoteId); });
}

// ---- request helpers (client side) ----

bool HokmPlayer::RequestCreatePrivateTable(const std::string& username, int selectedCharacter, int userId,
                                           const std::string& token) {
    // The braces fill the record by position, so the arguments must follow its field order;
    // swapping username and token would still compile, as both are strings. The result is false
    // when this object may not send commands, and true means only that the command was written,
    // not that the server accepted it.
    return SendCommand(CmdCreatePrivateTable{username, selectedCharacter, userId, token});
}
bool HokmPlayer::RequestJoinPrivateTable(const std::string& code, const std::string& username,
                                         int selectedCharacter, int userId, const std::string& token) {
    // Here the code comes first, ahead of the join values, as in the record.
    return SendCommand(CmdJoinPrivateTable{code, username, selectedCharacter, userId, token});
}
bool HokmPlayer::RequestSwapPrivateSeats(int seatA, int seatB) { return SendCommand(CmdSwapPrivateSeats{seatA, seatB}); }
bool HokmPlayer::RequestStartPrivateTable() { return SendCommand(CmdStartPrivateTable{}); }
bool HokmPlayer::RequestSendEmote(int emoteId) { return SendCommand(CmdSendEmote{emoteId}); }

}  // namespace protocol
