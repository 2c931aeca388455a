/*
 * Keeps players, their sessions, items, progress and balances in the database, using the
 * connection the caller passes in. No method opens a transaction, so where a method makes several
 * writes the caller's transaction has to hold them together and drop them when the result is not
 * done. Balance changes go through ChangeBalance or DebitCoinsFromAll, which also write the ledger
 * row. Session tokens are stored and looked up by hash. Item 1 of a kind counts as owned without a
 * row, a rule that Owns, GrantItem and OwnedList share.
 */
#include "backend/PlayerRecords.h"

#include <algorithm>
#include <string_view>

#include "backend/BackendConfig.h"
#include "backend/Crypto.h"
#include "backend/LevelRules.h"

namespace backend {

namespace {

const char* CurrencyName(Currency c) { return c == Currency::Coins ? "coins" : "gems"; }
const char* ShortOf(Currency c) { return c == Currency::Coins ? "not_enough_coins" : "not_enough_gems"; }

// Keeps the last levels reached for the start-up display, bounded.
std::string AppendLevels(const std::string& list, const std::vector<int64_t>& reached) {
    // Splits the stored comma-separated list, skipping empty pieces, so an empty list simply gives
    // no pieces.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) pieces.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    for (int64_t l : reached) pieces.push_back(std::to_string(l));
    const size_t kKeep = 20;
    // Drops the oldest entries from the front: 19 stored levels plus 3 new ones make 22, so the
    // first 2 go and the newest 20 stay.
    if (pieces.size() > kKeep) pieces.erase(pieces.begin(), pieces.end() - kKeep);
    std::string out;
    for (const std::string& p : pieces) out += (out.empty() ? "" : ",") + p;
    return out;
}

}  // namespace

// The text is appended straight to a SELECT, hence the leading space. PostgreSQL then holds the
// row locks until the transaction ends; other dialects get an empty string, which
// DebitCoinsFromAll also uses as its test for row locking.
const char* PlayerRecords::ForUpdate(SqlConnection& c) {
    return std::string_view(c.Dialect()) == "postgres" ? " FOR UPDATE" : "";
}

// Accepts exactly 64 lower-case hexadecimal digits. Upper-case digits are refused, not converted,
// since they would hash to something else.
bool PlayerRecords::WellFormedToken(const std::string& token) {
    if (token.size() != 64) return false;
    return std::all_of(token.begin(), token.end(),
                       [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); });
}

Outcome<SessionInfo> PlayerRecords::ResolveToken(SqlConnection& c, const std::string& token, bool markUsed) const {
    Outcome<std::vector<SessionInfo>> all = ResolveTokens(c, {token}, markUsed);
    // Copies only the Status part, because the two outcomes carry different value types.
    if (!all.Done()) return Status(all);
    // ResolveTokens answers with one entry for each token asked, so entry 0 exists even when the
    // token is unknown.
    return all.value[0];
}

// Looks up many tokens with one query. Result i belongs to token i; a malformed or unknown token
// is no failure and leaves its entry at the SessionInfo defaults, so callers have to look at the
// entry as well as the outcome.
Outcome<std::vector<SessionInfo>> PlayerRecords::ResolveTokens(SqlConnection& c,
                                                               const std::vector<std::string>& tokens,
                                                               bool markUsed) const {
    std::vector<SessionInfo> out(tokens.size());
    std::vector<std::string> hashes(tokens.size());
    std::vector<SqlParam> params;
    std::string in;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!WellFormedToken(tokens[i])) continue;
        hashes[i] = Crypto::TokenHash(tokens[i]);
        params.push_back(hashes[i]);
        in += (in.empty() ? "$" : ", $") + std::to_string(params.size());
    }
    // With no well-formed token the list would be IN (), which PostgreSQL rejects as a syntax
    // error.
    if (params.empty()) return out;
    SqlResult r = c.Run(
        "SELECT s.token_hash, s.player_id, s.device_id, s.live, s.replaced_by_device, p.active, s.fresh,"
        " s.grace_until, s.start_level_ups, s.start_levels FROM sessions s"
        " JOIN players p ON p.id = s.player_id WHERE s.token_hash IN (" + in + ")",
        params);
    if (!r.ok) return Status::Failure(r.error);
    std::string error;  // a failed mark ends the answer, after every token is read
    for (size_t row = 0; row < r.rows.size(); ++row) {
        // Rows come back in no fixed order, so they are matched to tokens by hash. The loop does
        // not stop at the first match, because the same token may stand in the list twice and both
        // entries need filling.
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (hashes[i] != r.Text(row, 0)) continue;
            SessionInfo& info = out[i];
            info.playerId = r.Int(row, 1);
            info.deviceId = r.Text(row, 2);
            info.active = r.Int(row, 5) == 1;
            info.fresh = r.Int(row, 6) == 1;
            info.graceUntil = r.Int(row, 7);
            info.startLevelUps = r.Int(row, 8);
            info.startLevels = r.Text(row, 9);
            // A retired session carries the id of the device that replaced it. If that is its own
            // device, the player merely started again there; otherwise another device took over.
            if (r.Int(row, 3) == 1) info.state = SessionInfo::State::Live;
            else if (r.Text(row, 4) == info.deviceId) info.state = SessionInfo::State::ReplacedHere;
            else info.state = SessionInfo::State::ReplacedElsewhere;
            if (markUsed && info.fresh && info.state == SessionInfo::State::Live) {
                // First use of a start-up's successor: its predecessor retires for good.
                SqlResult used = c.Run("UPDATE sessions SET fresh = 0 WHERE token_hash = $1", {hashes[i]});
                if (!used.ok) error = used.error;
                info.fresh = false;
            }
        }
    }
    if (!error.empty()) return Status::Failure(error);
    return out;
}

// Ends the player's live sessions in favour of deviceId. It has to run before a new session is
// inserted, as the update would retire the new row too.
Status PlayerRecords::RetireLive(SqlConnection& c, int64_t playerId, const std::string& deviceId,
                                 int64_t now) const {
    // Retired sessions are kept a while, so the device they were taken from
    // still learns why; then they go.
    SqlResult purge = c.Run("DELETE FROM sessions WHERE player_id = $1 AND live = 0 AND retired_at < $2",
                            {playerId, now - kRetiredSessionSeconds});
    SqlResult retire = c.Run(
        "UPDATE sessions SET live = 0, replaced_by_device = $1, retired_at = $2 WHERE player_id = $3 AND live = 1",
        {deviceId, now, playerId});
    // Both statements have run by now; if both failed, the purge's error is the one reported.
    if (!purge.ok || !retire.ok) return Status::Failure(purge.ok ? retire.error : purge.error);
    return Status::Ok();
}

// Returns the plain token, of which only the hash is stored, so it cannot be read back from the
// database later.
Outcome<std::string> PlayerRecords::StartSession(SqlConnection& c, int64_t playerId, const std::string& deviceId,
                                                 int64_t now) const {
    Status retired = RetireLive(c, playerId, deviceId, now);
    if (!retired.Done()) return retired;
    std::string token = Crypto::NewToken();
    SqlResult add = c.Run(
        "INSERT INTO sessions (token_hash, player_id, device_id, live, created_at) VALUES ($1, $2, $3, 1, $4)",
        {Crypto::TokenHash(token), playerId, deviceId, now});
    if (!add.ok) return Status::Failure(add.error);
    return token;
}

// Replaces the session of token with a successor computed from that token. The new token is not
// returned: whoever holds the old one can derive it. The level-ups are stored with the new
// session, and ResolveTokens hands them back with it.
Status PlayerRecords::RotateSession(SqlConnection& c, int64_t playerId, const std::string& deviceId,
                                    const std::string& token, int64_t now, int64_t graceUntil, int64_t levelUps,
                                    const std::string& levels) const {
    Status retired = RetireLive(c, playerId, deviceId, now);
    if (!retired.Done()) return retired;
    // Finds the old row by its hash and not by live, which RetireLive has just set to 0. The grace
    // time goes on the old session, not on its successor.
    SqlResult grace = c.Run("UPDATE sessions SET grace_until = $1 WHERE token_hash = $2",
                            {graceUntil, Crypto::TokenHash(token)});
    SqlResult add = c.Run(
        "INSERT INTO sessions (token_hash, player_id, device_id, live, created_at, fresh, start_level_ups,"
        " start_levels) VALUES ($1, $2, $3, 1, $4, 1, $5, $6)",
        {Crypto::TokenHash(Crypto::SuccessorToken(token)), playerId, deviceId, now, levelUps, levels});
    if (!grace.ok || !add.ok) return Status::Failure(grace.ok ? add.error : grace.error);
    return Status::Ok();
}

Outcome<int64_t> PlayerRecords::CreateGuest(SqlConnection& c, const std::string& deviceId, int64_t now) const {
    // The name is to contain the id, which exists only after the insert, so the row starts with
    // the bare prefix. With the prefix guest and id 42 the update below makes it guest42.
    SqlResult r = c.Run("INSERT INTO players (device_id, username, created_at) VALUES ($1, $2, $3) RETURNING id",
                        {deviceId, config_.guestNamePrefix, now});
    if (!r.ok || r.Empty()) return Status::Failure(r.ok ? "no id returned" : r.error);
    int64_t id = r.Int(0, 0);
    SqlResult name = c.Run("UPDATE players SET username = $1 WHERE id = $2",
                           {config_.guestNamePrefix + std::to_string(id), id});
    if (!name.ok) return Status::Failure(name.error);
    for (Currency currency : {Currency::Coins, Currency::Gems}) {
        int64_t start = currency == Currency::Coins ? config_.startCoins : config_.startGems;
        // Paying through ChangeBalance gives the ledger an opening entry for the currency; a start
        // amount of 0 writes none.
        Status paid = ChangeBalance(c, id, currency, start, "start", now);
        // A start balance is never taken away, so a refusal here is a fault too.
        if (!paid.Done()) return Status::Failure(paid.Failed() ? paid.message : "start balance refused");
    }
    return id;
}

// Adds delta, which may be negative, and records it in the ledger with the resulting balance. With
// 30 coins, a delta of -30 leaves 0 and passes, while -50 would leave -20, so no row is updated
// and the answer is a refusal.
Status PlayerRecords::ChangeBalance(SqlConnection& c, int64_t playerId, Currency currency, int64_t delta,
                                    const std::string& reason, int64_t now) const {
    if (delta == 0) return Status::Ok();
    // The condition in the update itself keeps a balance from going below
    // zero however many requests race for it.
    const char* sql = currency == Currency::Coins
                          ? "UPDATE players SET coins = coins + $1 WHERE id = $2 AND coins + $1 >= 0 RETURNING coins"
                          : "UPDATE players SET gems = gems + $1 WHERE id = $2 AND gems + $1 >= 0 RETURNING gems";
    SqlResult r = c.Run(sql, {delta, playerId});
    if (!r.ok) return Status::Failure(r.error);
    // No returned row means the condition did not hold. An unknown player id ends here as well,
    // with the same code.
    if (r.Empty()) return Status::Refusal(ShortOf(currency));
    // The balance comes from the update's own RETURNING, so it is the value this change produced
    // and not one read later. If this insert fails the balance has already moved, and the caller
    // has to roll back.
    SqlResult l = c.Run(
        "INSERT INTO ledger (player_id, currency, delta, balance_after, reason, created_at)"
        " VALUES ($1, $2, $3, $4, $5, $6)",
        {playerId, CurrencyName(currency), delta, r.Int(0, 0), reason, now});
    if (!l.ok) return Status::Failure(l.error);
    return Status::Ok();
}

int64_t PlayerRecords::Balance(SqlConnection& c, int64_t playerId, Currency currency) const {
    SqlResult r = c.Run(currency == Currency::Coins ? "SELECT coins FROM players WHERE id = $1"
                                                    : "SELECT gems FROM players WHERE id = $1",
                        {playerId});
    return r.Int(0, 0);
}

// Charges all the players or refuses. On a refusal the value is the id of a player who could not
// pay, but those who could have been debited already, so the caller has to roll back. The ids must
// be distinct: the list 7, 7 updates one row, which does not match its length of two, and is
// refused.
Outcome<int64_t> PlayerRecords::DebitCoinsFromAll(SqlConnection& c, const std::vector<int64_t>& players,
                                                  int64_t amount, const std::string& reason, int64_t now) const {
    if (players.empty() || amount == 0) return 0;
    // Only the number of placeholders depends on the call; values stay
    // parameters. The ids follow the statement's own leading parameters.
    auto idList = [&](std::vector<SqlParam>& params) {
        // Numbering continues from the parameters already present: two players give ($1, $2) after
        // none, ($2, $3) after the amount and ($4, $5) after the three ledger values.
        std::string in;
        for (int64_t p : players) {
            params.push_back(p);
            in += (in.empty() ? "$" : ", $") + std::to_string(params.size());
        }
        return "(" + in + ")";
    };
    // True when ForUpdate returned a non-empty string, that is on PostgreSQL.
    if (*ForUpdate(c)) {
        // Lock the rows in id order first, so two charges never deadlock.
        std::vector<SqlParam> params;
        std::string in = idList(params);
        SqlResult lock = c.Run("SELECT id FROM players WHERE id IN " + in + " ORDER BY id FOR UPDATE", params);
        if (!lock.ok) return Status::Failure(lock.error);
    }
    std::vector<SqlParam> debit{amount};
    std::string in = idList(debit);
    SqlResult u = c.Run("UPDATE players SET coins = coins - $1 WHERE coins >= $1 AND id IN " + in + " RETURNING id",
                        debit);
    if (!u.ok) return Status::Failure(u.error);
    // With an amount of 50 and players 4, 7 and 9 holding 80, 20 and 60, the update returns 4 and
    // 9. Two rows are not three, and the search below names 7. If several are short, the first in
    // the caller's order is named.
    if (u.rows.size() != players.size()) {
        // The player left out of the update is the one short of coins.
        Outcome<int64_t> refused = Status::Refusal("not_enough_coins");
        for (int64_t p : players) {
            bool charged = false;
            for (size_t i = 0; i < u.rows.size(); ++i) charged = charged || u.Int(i, 0) == p;
            if (!charged) {
                refused.value = p;
                break;
            }
        }
        return refused;
    }
    std::vector<SqlParam> ledger{-amount, reason, now};
    std::string ledgerIn = idList(ledger);
    // Reads coins after the debit in the same transaction, so balance_after is what remains once
    // the amount is gone.
    SqlResult l = c.Run(
        "INSERT INTO ledger (player_id, currency, delta, balance_after, reason, created_at)"
        " SELECT id, 'coins', $1, coins, $2, $3 FROM players WHERE id IN " + ledgerIn,
        ledger);
    // Each charged player must have a ledger row; a smaller count is a failure even though the
    // statement itself ran.
    if (!l.ok || l.affected != static_cast<int64_t>(players.size()))
        return Status::Failure(l.ok ? "ledger rows missing" : l.error);
    return 0;
}

Outcome<bool> PlayerRecords::Owns(SqlConnection& c, int64_t playerId, ItemKind kind, int64_t id) const {
    if (id == 1) return true;
    SqlResult r = c.Run("SELECT 1 FROM items WHERE player_id = $1 AND kind = $2 AND item_id = $3",
                        {playerId, Catalogue::KindName(kind), id});
    if (!r.ok) return Status::Failure(r.error);
    return !r.Empty();
}

// The insert is also the ownership check, so two requests for the same item cannot both succeed:
// one changes a row, the other changes none and is refused. A conflict raised as an error would
// instead abort the whole transaction on PostgreSQL.
Status PlayerRecords::GrantItem(SqlConnection& c, int64_t playerId, ItemKind kind, int64_t id) const {
    if (id == 1) return Status::Refusal("already_owned");
    SqlResult r = c.Run(
        "INSERT INTO items (player_id, kind, item_id) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
        {playerId, Catalogue::KindName(kind), id});
    if (!r.ok) return Status::Failure(r.error);
    return r.affected == 1 ? Status::Ok() : Status::Refusal("already_owned");
}

// Reads the progress, works out the new values and writes them back whole. The row lock matters
// here: without it two additions could start from the same hp, and the later write would wipe out
// the earlier. Returns the number of levels gained.
Outcome<int64_t> PlayerRecords::AddProgress(SqlConnection& c, int64_t playerId, int64_t amount,
                                            bool recordPending) const {
    SqlResult r = c.Run(std::string("SELECT level, hp_level, level_ups_pending, level_up_levels FROM players"
                                    " WHERE id = $1") + ForUpdate(c),
                        {playerId});
    if (!r.ok || r.Empty()) return Status::Failure(r.ok ? "no such player" : r.error);
    int64_t level = r.Int(0, 0);
    int64_t hp = r.Int(0, 1);
    int64_t pending = r.Int(0, 2);
    std::string levels = r.Text(0, 3);
    std::vector<int64_t> reached = levels_.AddProgress(level, hp, amount);
    // The count keeps growing while the list is capped: 19 pending and 19 listed levels plus 3 new
    // ones give a count of 22 and a list of 20. Readers cannot take the list's length for the
    // count.
    if (recordPending && !reached.empty()) {
        pending += static_cast<int64_t>(reached.size());
        levels = AppendLevels(levels, reached);
    }
    SqlResult u = c.Run(
        "UPDATE players SET level = $1, hp_level = $2, level_ups_pending = $3, level_up_levels = $4 WHERE id = $5",
        {level, hp, pending, levels, playerId});
    if (!u.ok) return Status::Failure(u.error);
    return static_cast<int64_t>(reached.size());
}

Outcome<std::string> PlayerRecords::OwnedList(SqlConnection& c, int64_t playerId, ItemKind kind) const {
    SqlResult r = c.Run("SELECT item_id FROM items WHERE player_id = $1 AND kind = $2 ORDER BY item_id",
                        {playerId, Catalogue::KindName(kind)});
    if (!r.ok) return Status::Failure(r.error);
    // Starts with item 1, which has no row because GrantItem refuses it, so it is not repeated.
    // Rows 4 and 9 give 1,4,9, and a player without rows still gets 1.
    std::string out = "1";
    for (size_t i = 0; i < r.rows.size(); ++i) out += "," + r.Text(i, 0);
    return out;
}

Outcome<engine::Json> PlayerRecords::Profile(SqlConnection& c, int64_t playerId) const {
    // The values below are read by column position, so a column added in the middle shifts all the
    // later indexes.
    SqlResult r = c.Run(
        "SELECT id, username, phone_number, coins, gems, level, hp_level, selected_table, selected_character,"
        " selected_card, selected_emotes, trophies, trophy_season, account_saved, username_change_count,"
        " level_ups_pending, level_up_levels FROM players WHERE id = $1",
        {playerId});
    if (!r.ok || r.Empty()) return Status::Failure(r.ok ? "no such player" : r.error);
    const std::pair<const char*, ItemKind> owned[] = {{"unlocked_tables", ItemKind::Table},
                                                      {"unlocked_characters", ItemKind::Character},
                                                      {"unlocked_cards", ItemKind::Card},
                                                      {"unlocked_emotes", ItemKind::Emote}};
    engine::Json p = engine::Json::object();
    int64_t level = r.Int(0, 5);
    int64_t hp = r.Int(0, 6);
    p["id"] = r.Int(0, 0);
    p["username"] = r.Text(0, 1);
    p["phone_number"] = r.Text(0, 2);
    p["coins"] = r.Int(0, 3);
    p["gems"] = r.Int(0, 4);
    p["level"] = level;
    p["hp_level"] = hp;
    // One query per kind; if one fails the whole profile fails, so the caller does not get a
    // profile with a list missing.
    for (const auto& [key, kind] : owned) {
        Outcome<std::string> list = OwnedList(c, playerId, kind);
        if (!list.Done()) return Status(list);
        p[key] = list.value;
    }
    p["selected_table"] = r.Int(0, 7);
    p["selected_character"] = r.Int(0, 8);
    p["selected_card"] = r.Int(0, 9);
    p["selected_emotes"] = r.Text(0, 10);
    p["season_number"] = config_.seasonNumber;
    // Trophies of an earlier season do not count in this one.
    p["trophies"] = r.Int(0, 12) == config_.seasonNumber ? r.Int(0, 11) : 0;
    p["account_saved"] = r.Int(0, 13);
    p["username_change_count"] = r.Int(0, 14);
    // Worked out from the level on each call and not stored, so a change to the level rules shows
    // at once.
    p["hp_max"] = levels_.HpMax(level);
    p["hp_text"] = levels_.HpText(level, hp);
    // Reading the profile does not clear the pending level-ups; they stay in the row until
    // something else resets them.
    p["level_ups_from_server"] = r.Int(0, 15);
    p["level_up_levels"] = r.Text(0, 16);
    return p;
}

}  // namespace backend
