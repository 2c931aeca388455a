#pragma once
// The remote calls of private tables and emotes, declared once like the
// match calls of HokmCalls.h (same record form, listed with them at the end
// of HokmCalls.h). Commands 20-29, targeted calls 130-149; never renumber.
//
// A private table is a four-seat table that friends reach by its code
// instead of matchmaking: the host creates it and hears the code, friends
// join by the code, the host sees the seats (seats 0 and 2 are partners),
// may swap two of them and starts the match. From the start on it is an
// ordinary match with the match calls of HokmCalls.h.
#include <array>
#include <cstdint>
#include <string>

namespace protocol {

// Why the server turned a private-table request down (TargetPrivateTableRefused).
enum class PrivateTableRefusal : int {
    WrongCode = 1,      // no table has this code (also a malformed code)
    TableFull = 2,      // four players already sit at it
    TableStarted = 3,   // its match has started: the code served its one table
    TooManyTries = 4,   // too many wrong codes lately; try again after retryAfterSeconds
    TableClosed = 5,    // the host left before the start: the table is gone
    NeedFourPlayers = 6,  // start without four players while the server seats no bots there
    Busy = 7,           // the player is searching, at another table or in a match
};

// ---- commands ----

struct CmdCreatePrivateTable {
    static constexpr uint16_t kId = 20;
    static constexpr const char* kName = "CmdCreatePrivateTable";
    std::string username;
    int selectedCharacter = 0;
    int userId = 0;
    std::string sessionToken;
    template <class F> void Fields(F&& field) {
        field("username", username);
        field("selectedCharacter", selectedCharacter);
        field("userId", userId);
        field("sessionToken", sessionToken);
    }
};

struct CmdJoinPrivateTable {
    static constexpr uint16_t kId = 21;
    static constexpr const char* kName = "CmdJoinPrivateTable";
    std::string code;
    std::string username;
    int selectedCharacter = 0;
    int userId = 0;
    std::string sessionToken;
    template <class F> void Fields(F&& field) {
        field("code", code);
        field("username", username);
        field("selectedCharacter", selectedCharacter);
        field("userId", userId);
        field("sessionToken", sessionToken);
    }
};

// Host only, before the start: the players of two seats change places
// (either seat may be empty).
struct CmdSwapPrivateSeats {
    static constexpr uint16_t kId = 22;
    static constexpr const char* kName = "CmdSwapPrivateSeats";
    int seatA = 0;
    int seatB = 0;
    template <class F> void Fields(F&& field) {
        field("seatA", seatA);
        field("seatB", seatB);
    }
};

struct CmdStartPrivateTable {
    static constexpr uint16_t kId = 23;
    static constexpr const char* kName = "CmdStartPrivateTable";
    template <class F> void Fields(F&&) {}
};

// In a match: show one of the sender's emotes to every seat.
struct CmdSendEmote {
    static constexpr uint16_t kId = 24;
    static constexpr const char* kName = "CmdSendEmote";
    int emoteId = 0;
    template <class F> void Fields(F&& field) { field("emoteId", emoteId); }
};

// ---- targeted calls ----

struct TargetPrivateTableCreated {
    static constexpr uint16_t kId = 130;
    static constexpr const char* kName = "TargetPrivateTableCreated";
    std::string code;
    template <class F> void Fields(F&& field) { field("code", code); }
};

struct TargetPrivateTableRefused {
    static constexpr uint16_t kId = 131;
    static constexpr const char* kName = "TargetPrivateTableRefused";
    int reason = 0;  // a PrivateTableRefusal
    float retryAfterSeconds = 0;  // TooManyTries: how long further tries are refused
    template <class F> void Fields(F&& field) {
        field("reason", reason);
        field("retryAfterSeconds", retryAfterSeconds);
    }
};

// Every member of a table hears its seats after each change, in seat order;
// an empty name is a free seat.
struct TargetPrivateTableSeats {
    static constexpr uint16_t kId = 132;
    static constexpr const char* kName = "TargetPrivateTableSeats";
    std::string code;
    int hostSeat = 0;
    int ownSeat = 0;
    std::array<std::string, 4> usernames;
    std::array<int, 4> selectedCharacters{};
    bool botsFillEmptySeats = false;  // else the start waits for four players
    template <class F> void Fields(F&& field) {
        field("code", code);
        field("hostSeat", hostSeat);
        field("ownSeat", ownSeat);
        field("usernames", usernames);
        field("selectedCharacters", selectedCharacters);
        field("botsFillEmptySeats", botsFillEmptySeats);
    }
};

struct TargetEmote {
    static constexpr uint16_t kId = 133;
    static constexpr const char* kName = "TargetEmote";
    int seat = 0;  // the sender's seat (server numbering)
    int emoteId = 0;
    template <class F> void Fields(F&& field) {
        field("seat", seat);
        field("emoteId", emoteId);
    }
};

}  // namespace protocol
