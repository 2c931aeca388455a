/*
 * Keeps the tables that players reach by a code until each is started as a match or closed.
 * tables_ owns them by code and playerTables_ leads from a waiting player to its table's code;
 * Seat and Unseat keep the seats and that map in step. Create, Join, Swap and a guest's Leave end
 * by sending the new seating to the table, while Start hands the players to a room of the manager.
 * A started or closed table holds no players but still answers for its code, until Sweep has found
 * it empty for long enough.
 */
#include "server/PrivateTables.h"

#include <algorithm>

#include "engine/Log.h"
#include "net/Connection.h"
#include "server/HokmNetworkManager.h"
#include "server/PrivateCode.h"

namespace server {

using engine::Log;
using protocol::HokmPlayer;
using protocol::PrivateTableRefusal;

PrivateTables::PrivateTables(engine::MainLoop& loop, HokmNetworkManager& manager)
    : loop_(loop),
      manager_(manager),
      connectionGuesses_(settings_.guessesPerConnection, settings_.guessWindowSeconds),
      addressGuesses_(settings_.guessesPerAddress, settings_.guessWindowSeconds) {
    // lastSweep_ starts at -1, so a sweep is due even at time 0. The handler captures this, which
    // is why the destructor has to remove it.
    sweepHandler_ = loop_.AddHandler(engine::FramePhase::LateUpdate, [this] {
        double now = loop_.Time().realtime;
        if (now - lastSweep_ < 1.0) return;
        lastSweep_ = now;
        Sweep();
    });
}

PrivateTables::~PrivateTables() { loop_.RemoveHandler(sweepHandler_); }

void PrivateTables::Configure(const PrivateTableSettings& settings) {
    settings_ = settings;
    connectionGuesses_.Configure(settings.guessesPerConnection, settings.guessWindowSeconds);
    addressGuesses_.Configure(settings.guessesPerAddress, settings.guessWindowSeconds);
}

// ---- requests ----

void PrivateTables::Create(HokmPlayer* player) {
    if (!player) return;
    if (Busy(player)) return Refuse(player, PrivateTableRefusal::Busy);
    std::string code = NewUnusedCode();
    Table& table = tables_[code];
    table.code = code;
    table.hostSeat = 0;
    Seat(table, 0, player);
    Log::Info("[PrivateTable] Created a table");  // the code is a key to the table: never logged
    player->Send(protocol::TargetPrivateTableCreated{code});
    SendSeats(table);
}

void PrivateTables::Join(HokmPlayer* player, const std::string& typedCode) {
    if (!player) return;
    if (Busy(player)) return Refuse(player, PrivateTableRefusal::Busy);
    double now = loop_.Time().realtime;
    std::string connection = ConnectionKey(player);
    std::string address = AddressKey(player);
    // The longer wait counts: 12 and 40 seconds give 40. This comes before the code is looked at,
    // so during the wait even a right code is refused and the answer gives no hint.
    double wait = std::max(connectionGuesses_.RetryAfter(connection, now), addressGuesses_.RetryAfter(address, now));
    if (wait > 0) return Refuse(player, PrivateTableRefusal::TooManyTries, wait);
    std::string code = PrivateCode::Normalize(typedCode);
    // A text that cannot be a code counts as a wrong guess too.
    auto it = code.empty() ? tables_.end() : tables_.find(code);
    if (it == tables_.end()) {
        connectionGuesses_.RecordFailure(connection, now);
        addressGuesses_.RecordFailure(address, now);
        return Refuse(player, PrivateTableRefusal::WrongCode);
    }
    Table& table = it->second;
    // The code exists, so the refusals from here on are not recorded as failed guesses.
    if (table.state == TableState::Started) return Refuse(player, PrivateTableRefusal::TableStarted);
    if (table.state == TableState::Closed) return Refuse(player, PrivateTableRefusal::TableClosed);
    // Looking for nullptr finds the lowest empty seat, or -1 at a full table.
    int seat = SeatOf(table, nullptr);
    if (seat < 0) return Refuse(player, PrivateTableRefusal::TableFull);
    Seat(table, seat, player);
    SendSeats(table);
}

void PrivateTables::Swap(HokmPlayer* player, int seatA, int seatB) {
    Table* table = HostedTable(player);
    if (!table || seatA < 0 || seatA > 3 || seatB < 0 || seatB > 3 || seatA == seatB) return;
    std::swap(table->seats[seatA], table->seats[seatB]);
    // The host's seat moves with the host: from seat 0, swapping 0 and 2 makes it 2. Otherwise
    // HostedTable would no longer recognise the host.
    if (table->hostSeat == seatA) {
        table->hostSeat = seatB;
    } else if (table->hostSeat == seatB) {
        table->hostSeat = seatA;
    }
    SendSeats(*table);
}

void PrivateTables::Start(HokmPlayer* player) {
    Table* table = HostedTable(player);
    if (!table) return;
    int players = 0;
    for (HokmPlayer* p : table->seats) players += p ? 1 : 0;
    if (players < 4 && !settings_.bots) return Refuse(player, PrivateTableRefusal::NeedFourPlayers);
    MatchRoom* room = manager_.OpenRoom();
    int lo = std::max(1, manager_.minRandomBotCharacter);
    // Keeps the range usable whatever is configured: a minimum and maximum of 0 give lo = hi = 1.
    int hi = std::max(lo, manager_.maxRandomBotCharacter);
    engine::Random random;
    // Seat by seat, so that each lands where the host put it: the room
    // always fills its lowest free seat.
    for (int seat = 0; seat < 4; ++seat) {
        HokmPlayer* p = table->seats[seat];
        if (p) {
            // From here on Leave finds no table for this player. The entry is erased directly
            // because Unseat would also clear the player's matchmaking flag.
            playerTables_.erase(p);
            room->AddPlayer(p);
        } else {
            room->AddBotPlayer(manager_.GetRandomBotUsername(), lo + random.Range(0, hi - lo + 1));
        }
    }
    table->state = TableState::Started;
    table->matchId = room->matchId;
    // The table can outlast its players, so it keeps no pointers to them; matchId is the link
    // IsEmpty follows from now on.
    table->seats = {};
    Log::Info("[PrivateTable] Table started as match " + room->matchId + " with " + std::to_string(players) +
              " players");
    manager_.StartFullRoom(room);
}

bool PrivateTables::Leave(HokmPlayer* player) {
    auto it = playerTables_.find(player);
    if (it == playerTables_.end()) return false;
    // The lookup cannot miss: only open tables seat players, and Sweep never erases an open table.
    Table& table = tables_.at(it->second);
    int seat = SeatOf(table, player);
    if (seat == table.hostSeat) {
        // The host is unseated first, so that Close sends its refusal only to the others.
        Unseat(table, seat);
        Close(table);
        return true;
    }
    Unseat(table, seat);
    SendSeats(table);
    return true;
}

// The count of the client address stays, so reconnecting does not bring a fresh set of tries
// there.
void PrivateTables::ForgetPlayer(HokmPlayer* player) {
    Leave(player);
    connectionGuesses_.Forget(ConnectionKey(player));
}

void PrivateTables::Sweep() {
    double now = loop_.Time().realtime;
    connectionGuesses_.Sweep(now);
    addressGuesses_.Sweep(now);
    for (auto it = tables_.begin(); it != tables_.end();) {
        Table& table = it->second;
        if (!IsEmpty(table)) {
            table.emptySince = -1;
            ++it;
            continue;
        }
        if (table.emptySince < 0) table.emptySince = now;
        // With idleSeconds at 300, a table first seen empty at 1000 goes at the first sweep from
        // 1300 on. A human seen in its room before then resets the clock.
        if (now - table.emptySince >= settings_.idleSeconds) {
            it = tables_.erase(it);
        } else {
            ++it;
        }
    }
}

bool PrivateTables::IsAtTable(const HokmPlayer* player) const { return playerTables_.count(player) > 0; }

// ---- steps ----

std::string PrivateTables::NewUnusedCode() const {
    // tables_ also holds started and closed tables, so their codes are not issued again until
    // Sweep has dropped them.
    for (;;) {
        std::string code = PrivateCode::New();
        if (!tables_.count(code)) return code;
    }
}

void PrivateTables::Seat(Table& table, int seat, HokmPlayer* player) {
    table.seats[seat] = player;
    playerTables_[player] = table.code;
    // Waiting at a table counts as searching: public matchmaking ignores the player.
    player->SetInMatchmaking(true);
}

void PrivateTables::Unseat(Table& table, int seat) {
    HokmPlayer* player = table.seats[seat];
    if (!player) return;
    table.seats[seat] = nullptr;
    playerTables_.erase(player);
    player->SetInMatchmaking(false);
}

void PrivateTables::SendSeats(const Table& table) const {
    protocol::TargetPrivateTableSeats seats;
    seats.code = table.code;
    seats.hostSeat = table.hostSeat;
    seats.botsFillEmptySeats = settings_.bots;
    for (int i = 0; i < 4; ++i) {
        if (!table.seats[i]) continue;
        seats.usernames[i] = table.seats[i]->Username();
        seats.selectedCharacters[i] = table.seats[i]->SelectedCharacter();
    }
    // The seating is the same for everyone; only ownSeat is set anew before each send.
    for (int i = 0; i < 4; ++i) {
        if (!table.seats[i]) continue;
        seats.ownSeat = i;
        table.seats[i]->Send(seats);
    }
}

void PrivateTables::Refuse(HokmPlayer* player, PrivateTableRefusal reason, double retryAfter) const {
    player->Send(protocol::TargetPrivateTableRefused{static_cast<int>(reason), static_cast<float>(retryAfter)});
}

// The table stays in tables_, so a late joiner hears that it is closed rather than that the code
// is wrong. Its idle time counts from this moment, not from the next sweep.
void PrivateTables::Close(Table& table) {
    for (int seat = 0; seat < 4; ++seat) {
        HokmPlayer* p = table.seats[seat];
        if (!p) continue;
        Unseat(table, seat);
        Refuse(p, PrivateTableRefusal::TableClosed);
    }
    table.state = TableState::Closed;
    table.emptySince = loop_.Time().realtime;
    Log::Info("[PrivateTable] The host left; the table is closed");
}

// The const_cast only satisfies the key type of playerRooms; the lookup does not change the
// player.
bool PrivateTables::Busy(const HokmPlayer* player) const {
    return IsAtTable(player) || player->IsInMatch() || player->IsInMatchmaking() ||
           manager_.playerRooms.count(const_cast<HokmPlayer*>(player)) > 0;
}

bool PrivateTables::IsEmpty(const Table& table) const {
    switch (table.state) {
        case TableState::Open: return false;  // its host sits at it
        case TableState::Closed: return true;
        case TableState::Started: {
            // The match is the manager's: empty once its room is gone or no human sits in it.
            MatchRoom* room = manager_.GetRoomByMatchId(table.matchId);
            return !room || room->HumanCount() == 0;
        }
    }
    return true;
}

// Gives null for a null player, a player at no table and a guest, which is how Swap and Start come
// to ignore everyone but the host.
PrivateTables::Table* PrivateTables::HostedTable(const HokmPlayer* player) {
    auto it = player ? playerTables_.find(player) : playerTables_.end();
    if (it == playerTables_.end()) return nullptr;
    Table& table = tables_.at(it->second);
    if (table.state != TableState::Open || table.seats[table.hostSeat] != player) return nullptr;
    return &table;
}

int PrivateTables::SeatOf(const Table& table, const HokmPlayer* player) {
    for (int i = 0; i < 4; ++i)
        if (table.seats[i] == player) return i;
    return -1;
}

// The key is the player object's id, so this count belongs to one player object and is dropped
// with it in ForgetPlayer.
std::string PrivateTables::ConnectionKey(const HokmPlayer* player) { return std::to_string(player->ObjectId()); }

std::string PrivateTables::AddressKey(const HokmPlayer* player) {
    net::Connection* connection = player->OwnerConnection();
    return connection ? connection->PeerAddress() : std::string();
}

}  // namespace server
