#pragma once
// The account data operations the endpoints share: players, sessions,
// owned items, balances with their ledger, and the profile record. Each
// function works on a leased connection; callers own the transaction.
#include <cstdint>
#include <string>
#include <vector>

#include "backend/Catalogue.h"
#include "backend/SqlConnection.h"
#include "engine/Json.h"

namespace backend {

struct BackendConfig;
class LevelRules;

enum class Currency { Coins, Gems };

// What a session token stands for.
struct SessionInfo {
    enum class State { Unknown, Live, ReplacedHere, ReplacedElsewhere };
    State state = State::Unknown;
    int64_t playerId = 0;
    std::string deviceId;
    bool active = false;
    bool fresh = false;        // a start-up's successor not used yet
    int64_t graceUntil = 0;    // a rotated start-up token may repeat the start until then
    int64_t startLevelUps = 0;  // what the start-up that made this token reported
    std::string startLevels;
};

// Outcome of a data step: done, refused by the rules (e.g. too few coins) or
// failed in the database.
enum class Step { Done, Refused, Failed };

class PlayerRecords {
public:
    PlayerRecords(const BackendConfig& config, const Catalogue& catalogue, const LevelRules& levels)
        : config_(config), catalogue_(catalogue), levels_(levels) {}

    // A token of the right shape (64 hexadecimal digits); others are unknown.
    static bool WellFormedToken(const std::string& token);
    // Resolving a live token counts as using it: a fresh successor stops
    // being fresh (its predecessor can no longer repeat the start), unless
    // markUsed is false.
    SessionInfo ResolveToken(SqlConnection& c, const std::string& token, std::string& error,
                             bool markUsed = true) const;
    // Several tokens in one query; the answers in the order of the tokens.
    std::vector<SessionInfo> ResolveTokens(SqlConnection& c, const std::vector<std::string>& tokens,
                                           std::string& error, bool markUsed = true) const;

    // Makes a new live session for the player on a device, retiring the
    // previous live one. Returns the token, empty on failure.
    std::string StartSession(SqlConnection& c, int64_t playerId, const std::string& deviceId, int64_t now,
                             std::string& error) const;
    // A start-up's rotation: the live token becomes its successor (fresh,
    // remembering the level-ups this start reported) and stays able to
    // repeat the start until graceUntil. False on failure.
    bool RotateSession(SqlConnection& c, int64_t playerId, const std::string& deviceId,
                       const std::string& token, int64_t now, int64_t graceUntil, int64_t levelUps,
                       const std::string& levels, std::string& error) const;
    // How long a retired session is remembered (a week).
    static constexpr int64_t kRetiredSessionSeconds = 7 * 24 * 3600;

    // A guest account with the start balances (written to the ledger). 0 on failure.
    int64_t CreateGuest(SqlConnection& c, const std::string& deviceId, int64_t now, std::string& error) const;

    // Adds delta (may be negative) to a balance; Refused when it would drop
    // below zero. Writes the ledger row in the caller's transaction.
    Step ChangeBalance(SqlConnection& c, int64_t playerId, Currency currency, int64_t delta,
                       const std::string& reason, int64_t now, std::string& error) const;
    int64_t Balance(SqlConnection& c, int64_t playerId, Currency currency) const;
    // Takes the same number of coins from every player, with a ledger row
    // each, in two statements whatever the number of players. Refused when
    // any has too few (shortPlayer names one); the caller then rolls back,
    // so nobody pays.
    Step DebitCoinsFromAll(SqlConnection& c, const std::vector<int64_t>& players, int64_t amount,
                           const std::string& reason, int64_t now, int64_t& shortPlayer, std::string& error) const;

    bool Owns(SqlConnection& c, int64_t playerId, ItemKind kind, int64_t id, std::string& error) const;
    // Adds an item; Refused when already owned.
    Step GrantItem(SqlConnection& c, int64_t playerId, ItemKind kind, int64_t id, std::string& error) const;

    // Adds level progress; pending level-ups are recorded for the next start
    // when showPending is set. Returns the number of levels gained, -1 on failure.
    int64_t AddProgress(SqlConnection& c, int64_t playerId, int64_t amount, bool recordPending,
                        std::string& error) const;

    // The profile record with every key the client reads; null on failure.
    engine::Json Profile(SqlConnection& c, int64_t playerId, std::string& error) const;

    // " FOR UPDATE" where the store needs it to lock a row read before a write.
    static const char* ForUpdate(SqlConnection& c);

private:
    bool RetireLive(SqlConnection& c, int64_t playerId, const std::string& deviceId, int64_t now,
                    std::string& error) const;
    std::string OwnedList(SqlConnection& c, int64_t playerId, ItemKind kind, std::string& error) const;

    const BackendConfig& config_;
    const Catalogue& catalogue_;
    const LevelRules& levels_;
};

}  // namespace backend
