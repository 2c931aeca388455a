/*
 * Turns the bytes of a remote call into a typed record and runs the code for it, on both ends of
 * the connection. An arriving id is looked up in one of two constant tables, and the entry found
 * decodes the arguments and passes the record to the match server's hook or to the listeners. In
 * the other direction the Request methods pack their arguments into a record and send it. The
 * object also holds the synchronized fields, which are marked dirty when written on the server and
 * replaced as a whole when they arrive at a client.
 */
#include "protocol/HokmPlayer.h"

#include <algorithm>

#include "engine/Log.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/TextRules.h"

namespace protocol {

using engine::Log;

namespace {

// ---- command handlers (server side) ----

// A command goes to the match server's hook for its record.
template <class Command>
void HandOver(HokmPlayer& p, const Command& c) {
    // Server() is not tested here because DecodeAndRunCommand returns before this point when it is
    // null.
    p.Server()->On(p, c);
}
// Commands that carry the join values store them on the object first.
template <class Command>
void StoreJoinValuesAndHandOver(HokmPlayer& p, const Command& c) {
    // Stored before the hook runs, so the hook finds the sanitized name and character on the
    // object, while the record c still carries the values as they were sent.
    p.StoreJoinValues(c.username, c.selectedCharacter, c.userId, c.sessionToken);
    p.Server()->On(p, c);
}
// For these records the plain overloads win over the HandOver template. They must stay above
// DecodeAndRunCommand: a call from a template finds functions of an unnamed namespace only if they
// are declared before it, so an overload added further down would be passed over silently for the
// general one.
void HandOver(HokmPlayer& p, const CmdJoinMatchmaking& c) { StoreJoinValuesAndHandOver(p, c); }
void HandOver(HokmPlayer& p, const CmdPresentSeatTicket& c) { StoreJoinValuesAndHandOver(p, c); }
void HandOver(HokmPlayer& p, const CmdCreatePrivateTable& c) { StoreJoinValuesAndHandOver(p, c); }
void HandOver(HokmPlayer& p, const CmdJoinPrivateTable& c) { StoreJoinValuesAndHandOver(p, c); }

// ---- targeted call handlers (client side) ----

// A targeted call tells every listener its record.
template <class Call>
void Tell(HokmPlayer& p, const Call& c) {
    // The record is a local of DecodeAndHandle and ends with the call, so a listener that needs it
    // later has to copy it.
    p.TellListeners([&](HokmPlayerListener& l) { l.On(c); });
}
// The fallback for records without an overload below; as with HandOver, an overload has to stand
// above DecodeAndHandle to be chosen.
template <class Call>
void Handle(HokmPlayer& p, const Call& c) {
    Tell(p, c);
}

// Calls with work of their own (GameplayLoadData writes, log lines) do it
// first; the listeners hear them after.
void Handle(HokmPlayer& p, const TargetMatchFound& c) {
    // GameplayLoadData is static, so several players in one process would overwrite each other's
    // match; with the flag off the record still reaches the listeners. The write comes before Tell
    // so that a listener reading the statics already sees the new match.
    if (p.recordGameplayLoadData) {
        GameplayLoadData::matchId = c.assignedMatchId;
        GameplayLoadData::playerIndex = c.assignedPlayerIndex;
        GameplayLoadData::teamIndex = c.assignedTeamIndex;
        GameplayLoadData::usernames = c.usernames;
        GameplayLoadData::selectedCharacters = c.selectedCharacters;
    }
    // Loading the match scene is the listener's part (the client's scene code).
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetMatchmakingStatus& c) {
    Log::Info("Players in waiting room: " + std::to_string(c.playersInRoom) + "/4");
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetHakemSelected& c) {
    if (p.recordGameplayLoadData) GameplayLoadData::hakemPlayerIndex = c.hakemIndex;
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetHokmSelected& c) {
    if (p.recordGameplayLoadData) GameplayLoadData::hokmSuit = c.suit;
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetRoundFinished& c) {
    Log::Info("Round finished. Winner team: " + std::to_string(c.winnerTeamIndex));
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetSyncCurrentGameState& c) {
    if (p.recordGameplayLoadData) {
        GameplayLoadData::hakemPlayerIndex = c.hakemIndex;
        GameplayLoadData::hokmSuit = c.currentHokmSuit;
    }
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetNewRoundStarted& c) {
    if (p.recordGameplayLoadData) {
        GameplayLoadData::hakemPlayerIndex = c.hakemIndex;
        // The last round's trump no longer holds; -1 stays until TargetHokmSelected or a state
        // sync writes a suit.
        GameplayLoadData::hokmSuit = -1;
    }
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetSeatElsewhere& c) {
    Log::Info("Seat held by " + c.address + ":" + std::to_string(c.port) + "; moving there");
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetMatchGone& c) {
    Log::Info("Match " + c.matchId + " is gone; searching again");
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetSeatTicketRefused& c) {
    Log::Warning("Seat ticket refused");
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetPrivateTableCreated& c) {
    Log::Info("[PrivateTable] Created a table");  // the code opens the table: not logged
    Tell(p, c);
}
void Handle(HokmPlayer& p, const TargetPrivateTableRefused& c) {
    Log::Info("[PrivateTable] Refused, reason " + std::to_string(c.reason));
    Tell(p, c);
}

// ---- the call table ----

// Decodes one call's record and runs its handler; false when the arguments
// do not decode exactly (the connection is then closed by the manager).
template <class Call>
bool DecodeAndHandle(HokmPlayer& p, net::ByteReader& args) {
    // Decoded into a fresh local, so a failed read ends here and neither a handler nor a listener
    // sees a half-filled record.
    Call call;
    if (!net::ReadRecord(args, call)) return false;
    Handle(p, call);
    return true;
}

template <class Command>
bool DecodeAndRunCommand(HokmPlayer& p, net::ByteReader& args) {
    Command command;
    if (!net::ReadRecord(args, command)) return false;
    // The arguments were well formed, so the command is logged and dropped with true; false would
    // report it as undecodable.
    if (!p.Server()) {
        Log::Error(std::string(Command::kName) + " arrived where no match server runs");
        return true;
    }
    HandOver(p, command);
    return true;
}

// One row of a call table. The function pointer hides the record type, so calls with different
// arguments fit in one array.
struct CallEntry {
    uint16_t id;
    const char* name;
    bool (*handle)(HokmPlayer&, net::ByteReader&);
};

template <class Command>
constexpr CallEntry CommandEntry() {
    return {Command::kId, Command::kName, &DecodeAndRunCommand<Command>};
}

template <class Call>
constexpr CallEntry TargetEntry() {
    return {Call::kId, Call::kName, &DecodeAndHandle<Call>};
}

#define HOKM_COMMAND_ENTRY(Command) CommandEntry<Command>(),
// Built at compile time from the list in HokmCalls.h; a command missing from that list is not
// found on arrival and is refused.
constexpr CallEntry kCommands[] = {HOKM_COMMANDS(HOKM_COMMAND_ENTRY)};
#undef HOKM_COMMAND_ENTRY

#define HOKM_TARGET_ENTRY(Call) TargetEntry<Call>(),
constexpr CallEntry kTargets[] = {HOKM_TARGET_CALLS(HOKM_TARGET_ENTRY)};
#undef HOKM_TARGET_ENTRY

// A linear search that gives nullptr for an unknown id. Commands and targeted calls are searched
// apart, so id 100 (TargetMatchFound) arriving as a command finds nothing.
template <size_t N>
const CallEntry* Find(const CallEntry (&table)[N], uint16_t id) {
    for (const CallEntry& e : table) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

}  // namespace

// ---- synchronized fields (server writes) ----

void HokmPlayer::SetMatchId(const std::string& value) {
    // An equal value returns early, here and in the setters below, so repeating a state does not
    // mark the object dirty again.
    if (sync_.matchId == value) return;
    sync_.matchId = value;
    MarkSyncDirty();
}

void HokmPlayer::SetPlayerIndex(int value) {
    if (sync_.playerIndex == value) return;
    sync_.playerIndex = value;
    MarkSyncDirty();
}

void HokmPlayer::SetTeamIndex(int value) {
    if (sync_.teamIndex == value) return;
    sync_.teamIndex = value;
    MarkSyncDirty();
}

void HokmPlayer::SetInMatchmaking(bool value) {
    if (sync_.isInMatchmaking == value) return;
    sync_.isInMatchmaking = value;
    MarkSyncDirty();
}

void HokmPlayer::SetInMatch(bool value) {
    if (sync_.isInMatch == value) return;
    sync_.isInMatch = value;
    MarkSyncDirty();
}

// The user id and token are kept as they came; only the name and character are sanitized. The
// token goes to a member outside sync_, which keeps it out of WriteSyncFields. Unlike the setters,
// this marks the object dirty even when nothing changed.
void HokmPlayer::StoreJoinValues(const std::string& clientUsername, int clientSelectedCharacter, int clientUserId,
                                 const std::string& clientToken) {
    sync_.username = SanitizeName(clientUsername, "Guest");
    sync_.selectedCharacter = SanitizeSelectedCharacter(clientSelectedCharacter);
    sync_.userId = clientUserId;
    sessionToken_ = clientToken;
    MarkSyncDirty();
}

void HokmPlayer::WriteSyncFields(net::ByteWriter& out) const { net::WriteRecord(out, sync_); }

bool HokmPlayer::ReadSyncFields(net::ByteReader& in) {
    // Read into a temporary first: if the data does not decode, sync_ keeps its old values and no
    // listener is told.
    HokmSyncFields arrived;
    if (!net::ReadRecord(in, arrived)) return false;
    sync_ = arrived;
    TellListeners([this](HokmPlayerListener& l) { l.OnSyncFieldsChanged(*this); });
    return true;
}

// ---- calls ----

bool HokmPlayer::HandleCommand(uint16_t callId, net::ByteReader& args) {
    const CallEntry* e = Find(kCommands, callId);
    // An unknown id and undecodable arguments both give false; the null test must come first, as e
    // is nullptr for an unknown id.
    return e && e->handle(*this, args);
}

bool HokmPlayer::HandleTargetCall(uint16_t callId, net::ByteReader& args) {
    const CallEntry* e = Find(kTargets, callId);
    return e && e->handle(*this, args);
}

bool HokmPlayer::TargetReady(const char* callName) {
    if (CanSendTargets()) return true;
    Log::Error(std::string(callName) + " called where no server connection exists");
    return false;
}

bool HokmPlayer::RequestJoinMatchmaking(const std::string& username, int selectedCharacter, int userId,
                                        const std::string& token) {
    // The braces fill the record in the order its members are declared. Character and user id are
    // both int, so swapping them would still compile.
    return SendCommand(CmdJoinMatchmaking{username, selectedCharacter, userId, token});
}
bool HokmPlayer::RequestPresentSeatTicket(const std::string& ticket, const std::string& username,
                                          int selectedCharacter, int userId, const std::string& token) {
    return SendCommand(CmdPresentSeatTicket{ticket, username, selectedCharacter, userId, token});
}
bool HokmPlayer::RequestCancelMatchmaking() { return SendCommand(CmdCancelMatchmaking{}); }
bool HokmPlayer::RequestGameplayLoaded() { return SendCommand(CmdGameplayLoaded{}); }
bool HokmPlayer::RequestSelectHokm(int suit) { return SendCommand(CmdSelectHokm{suit}); }
bool HokmPlayer::RequestPlayCard(int cardId) { return SendCommand(CmdPlayCard{cardId}); }
bool HokmPlayer::RequestCreatePrivateTable(const std::string& username, int selectedCharacter, int userId,
                                           const std::string& token) {
    return SendCommand(CmdCreatePrivateTable{username, selectedCharacter, userId, token});
}
bool HokmPlayer::RequestJoinPrivateTable(const std::string& code, const std::string& username,
                                         int selectedCharacter, int userId, const std::string& token) {
    return SendCommand(CmdJoinPrivateTable{code, username, selectedCharacter, userId, token});
}
bool HokmPlayer::RequestSwapPrivateSeats(int seatA, int seatB) { return SendCommand(CmdSwapPrivateSeats{seatA, seatB}); }
bool HokmPlayer::RequestStartPrivateTable() { return SendCommand(CmdStartPrivateTable{}); }
bool HokmPlayer::RequestSendEmote(int emoteId) { return SendCommand(CmdSendEmote{emoteId}); }

void HokmPlayer::OnStartLocalPlayer() {
    Log::Info("Local player ready");
    TellListeners([this](HokmPlayerListener& l) { l.OnLocalPlayerReady(*this); });
}

void HokmPlayer::AddListener(HokmPlayerListener* listener) {
    // Null and repeated pointers are ignored; a listener added twice would otherwise hear each
    // call twice.
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void HokmPlayer::RemoveListener(HokmPlayerListener* listener) {
    // For a listener that is not in the list, remove returns the end and the erased range is
    // empty, so nothing changes.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace protocol
