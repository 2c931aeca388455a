#pragma once
// The account data operations the endpoints share: players, sessions,
// owned items, balances with their ledger, and the profile record. Each
// function works on a leased connection; callers own the transaction. Each
// answers an Outcome: a refusal's message is the reply code for the caller.
#include <cstdint>
#include <string>
#include <vector>

#include "backend/Catalogue.h"
#include "backend/Outcome.h"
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

class PlayerRecords {
public:
    PlayerRecords(const BackendConfig& config, const Catalogue& catalogue, const LevelRules& levels)
        : config_(config), catalogue_(catalogue), levels_(levels) {}

    // A token of the right shape (64 hexadecimal digits); others are unknown.
    static bool WellFormedToken(const std::string& token);
    // Resolving a live token counts as using it: a fresh successor stops
    // being fresh (its predecessor can no longer repeat the start), unless
    // markUsed is false.
    Outcome<SessionInfo> ResolveToken(SqlConnection& c, const std::string& token, bool markUsed = true) const;
    // Several tokens in one query; the answers in the order of the tokens.
    Outcome<std::vector<SessionInfo>> ResolveTokens(SqlConnection& c, const std::vector<std::string>& tokens,
                                                    bool markUsed = true) const;

    // Makes a new live session for the player on a device, retiring the
    // previous live one. Its value is the token.
    Outcome<std::string> StartSession(SqlConnection& c, int64_t playerId, const std::string& deviceId,
                                      int64_t now) const;
    // A start-up's rotation: the live token becomes its successor (fresh,
    // remembering the level-ups this start reported) and stays able to
    // repeat the start until graceUntil.
    Status RotateSession(SqlConnection& c, int64_t playerId, const std::string& deviceId, const std::string& token,
                         int64_t now, int64_t graceUntil, int64_t levelUps, const std::string& levels) const;
    // How long a retired session is remembered (a week).
    static constexpr int64_t kRetiredSessionSeconds = 7 * 24 * 3600;

    // A guest account with the start balances (written to the ledger); its value is the id.
    Outcome<int64_t> CreateGuest(SqlConnection& c, const std::string& deviceId, int64_t now) const;

    // Adds delta (may be negative) to a balance; refused ("not_enough_coins",
    // "not_enough_gems") when it would drop below zero. Writes the ledger row
    // in the caller's transaction.
    Status ChangeBalance(SqlConnection& c, int64_t playerId, Currency currency, int64_t delta,
                         const std::string& reason, int64_t now) const;
    int64_t Balance(SqlConnection& c, int64_t playerId, Currency currency) const;
    // Takes the same number of coins from every player, with a ledger row
    // each, in two statements whatever the number of players. Refused
    // ("not_enough_coins") when any has too few, the value then naming one
    // of them; the caller then rolls back, so nobody pays.
    Outcome<int64_t> DebitCoinsFromAll(SqlConnection& c, const std::vector<int64_t>& players, int64_t amount,
                                       const std::string& reason, int64_t now) const;

    // Whether the player owns the item (everyone owns item 1).
    Outcome<bool> Owns(SqlConnection& c, int64_t playerId, ItemKind kind, int64_t id) const;
    // Adds an item; refused ("already_owned") when already owned.
    Status GrantItem(SqlConnection& c, int64_t playerId, ItemKind kind, int64_t id) const;

    // Adds level progress; pending level-ups are recorded for the next start
    // when recordPending is set. Its value is the number of levels gained.
    Outcome<int64_t> AddProgress(SqlConnection& c, int64_t playerId, int64_t amount, bool recordPending) const;

    // The profile record with every key the client reads.
    Outcome<engine::Json> Profile(SqlConnection& c, int64_t playerId) const;

    // " FOR UPDATE" where the store needs it to lock a row read before a write.
    static const char* ForUpdate(SqlConnection& c);

private:
    Status RetireLive(SqlConnection& c, int64_t playerId, const std::string& deviceId, int64_t now) const;
    Outcome<std::string> OwnedList(SqlConnection& c, int64_t playerId, ItemKind kind) const;

    const BackendConfig& config_;
    const Catalogue& catalogue_;
    const LevelRules& levels_;
};

}  // namespace backend
