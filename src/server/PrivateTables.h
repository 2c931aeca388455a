#pragma once
// Private tables of the game server: four-seat tables reached by a code
// instead of matchmaking. The host creates a table and hears its code;
// friends join by the code and take the lowest free seat (join order, seats
// 0 and 2 are partners); the host may swap two seats and starts the match.
// At the start the table's players (and test bots for the empty seats, when
// `bots` allows) are seated in a new MatchRoom of the network manager, which
// from then on runs it like any public room: entry fee, rules, timers,
// rejoin and settlement are the same code.
//
// Wrong codes are counted per connection and per client address
// (AttemptLimiter); over the limit a join is refused with the time to wait.
// A table whose host leaves before the start closes and tells its players.
// A code serves one table: once started it refuses joiners, and it is
// forgotten when its table has been empty for `idleSeconds`.
//
// Lifetime: owned by the network manager, which outlives it; player objects
// are the networking layer's, and the manager reports every departure
// (Leave) before a player object goes. Main thread only.
#include <array>
#include <string>
#include <unordered_map>

#include "engine/MainLoop.h"
#include "protocol/HokmPlayer.h"
#include "server/AttemptLimiter.h"
#include "server/PrivateTableSettings.h"

namespace server {

class HokmNetworkManager;

class PrivateTables {
public:
    PrivateTables(engine::MainLoop& loop, HokmNetworkManager& manager);
    ~PrivateTables();
    PrivateTables(const PrivateTables&) = delete;
    PrivateTables& operator=(const PrivateTables&) = delete;

    // Settings take effect for the next request (the limits at once).
    void Configure(const PrivateTableSettings& settings);
    const PrivateTableSettings& Settings() const { return settings_; }

    void Create(protocol::HokmPlayer* player);
    void Join(protocol::HokmPlayer* player, const std::string& typedCode);
    void Swap(protocol::HokmPlayer* player, int seatA, int seatB);
    void Start(protocol::HokmPlayer* player);
    // The player leaves its table before the start (cancel or lost
    // connection). True when it sat at one.
    bool Leave(protocol::HokmPlayer* player);
    // The connection of a player object ends: its guess count goes too.
    void ForgetPlayer(protocol::HokmPlayer* player);

    // Forgets tables empty for `idleSeconds` and old guess counts; run
    // once a second by the loop, and by tests at will.
    void Sweep();

    size_t TableCount() const { return tables_.size(); }
    bool IsAtTable(const protocol::HokmPlayer* player) const;

private:
    enum class TableState { Open, Started, Closed };
    struct Table {
        std::string code;
        std::array<protocol::HokmPlayer*, 4> seats{};
        int hostSeat = 0;
        TableState state = TableState::Open;
        std::string matchId;    // once started
        double emptySince = -1;  // real time it became empty; -1 while anyone uses it
    };

    std::string NewUnusedCode() const;
    void Seat(Table& table, int seat, protocol::HokmPlayer* player);
    void Unseat(Table& table, int seat);
    void SendSeats(const Table& table) const;
    void Refuse(protocol::HokmPlayer* player, protocol::PrivateTableRefusal reason, double retryAfter = 0) const;
    void Close(Table& table);
    bool Busy(const protocol::HokmPlayer* player) const;
    bool IsEmpty(const Table& table) const;
    // The table the player sits at before the start, if it is its host.
    Table* HostedTable(const protocol::HokmPlayer* player);
    static int SeatOf(const Table& table, const protocol::HokmPlayer* player);
    static std::string ConnectionKey(const protocol::HokmPlayer* player);
    static std::string AddressKey(const protocol::HokmPlayer* player);

    engine::MainLoop& loop_;
    HokmNetworkManager& manager_;
    PrivateTableSettings settings_;
    std::unordered_map<std::string, Table> tables_;                  // by code
    std::unordered_map<const protocol::HokmPlayer*, std::string> playerTables_;  // before the start
    AttemptLimiter connectionGuesses_;
    AttemptLimiter addressGuesses_;
    int sweepHandler_ = 0;
    double lastSweep_ = -1;
};

}  // namespace server
