/*
 * Answers the script calls of game clients and game servers from the database. HandleClient and
 * HandleMatch check the script name, then the key of their side, and pass the form to a handler
 * here, to PlayerActions or to MatchScripts. Handlers test form fields before leasing a connection
 * where they can, so a malformed request seldom takes one. Sessions are started and rotated inside
 * a transaction, and the new token is sent only after its commit. Configuration, store, clock and
 * records are shared through context_, and store failures become replies through NotDone or
 * ServerError.
 */
#include "backend/BackendService.h"

#include <chrono>

#include "backend/Crypto.h"
#include "backend/InputRules.h"
#include "backend/MatchScripts.h"
#include "backend/PlayerActions.h"
#include "backend/Throttle.h"
#include "backend/Transaction.h"
#include "engine/Log.h"

namespace backend {

namespace {

using engine::Json;

// Wall time rather than a steady clock: the values go into the throttle counters and session
// records, where they must still mean something after a restart.
int64_t WallSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The clock is set before PlayerActions and MatchScripts receive the context, so neither is built
// on one without a clock.
BackendService::BackendService(const BackendConfig& config, Store& store) : context_(config, store) {
    Crypto::Init();
    context_.now = WallSeconds;
    actions_ = std::make_unique<PlayerActions>(context_);
    match_ = std::make_unique<MatchScripts>(context_);
}

// Defined here because unique_ptr needs the complete PlayerActions and MatchScripts types to
// delete them.
BackendService::~BackendService() = default;

// Keep this list in step with HandleClient: its last line takes whatever name is left, so a script
// added only here would be answered with the leaderboard.
bool BackendService::IsClientScript(const std::string& s) {
    return s == "account_access.php" || s == "player_start.php" || s == "get_player_data.php" ||
           s == "update_selected_items.php" || s == "player_actions.php" || s == "check_session.php" ||
           s == "get_season_leaderboard.php";
}

// HandleMatch likewise sends the name it does not test for to FinishRewards.
bool BackendService::IsMatchScript(const std::string& s) {
    return s == "match_charge_entry.php" || s == "match_finish_rewards.php" || s == "match_refund_entry.php";
}

// Tells from the form alone, without running the request, whether it is a login or an account
// save. Another action that hashes or verifies a password has to be added here to be recognised as
// one.
bool BackendService::ChecksPassword(const std::string& script, const Form& form) {
    return (script == "account_access.php" && form.Get("action") == "login_account") ||
           (script == "player_actions.php" && form.Get("action") == "save_account");
}

Json BackendService::HandleClient(const std::string& script, const Form& form, const std::string& clientAddress) {
    if (!IsClientScript(script)) return ServiceContext::Reply(false, "not_found");
    // Without a configured key every client call is refused; otherwise a request with an empty
    // api_key would match the empty setting.
    if (context_.config.apiKey.empty() || !Crypto::SameSecret(form.Get("api_key"), context_.config.apiKey))
        return ServiceContext::Reply(false, "unauthorized");
    if (script == "account_access.php") return AccountAccess(form, clientAddress);
    if (script == "player_start.php") return PlayerStart(form);
    if (script == "get_player_data.php") return GetPlayerData(form);
    if (script == "update_selected_items.php") return UpdateSelectedItems(form);
    if (script == "player_actions.php") return actions_->Handle(form);
    if (script == "check_session.php") return CheckSession(form);
    return SeasonLeaderboard(form);
}

Json BackendService::HandleMatch(const std::string& script, const Form& form) {
    if (!IsMatchScript(script)) return ServiceContext::Reply(false, "not_found");
    // The match scripts have a key of their own, so the clients' key does not open them unless
    // both are configured alike. An unset key closes them altogether.
    if (context_.config.matchApiKey.empty() ||
        !Crypto::SameSecret(form.Get("api_key"), context_.config.matchApiKey))
        return ServiceContext::Reply(false, "unauthorized");
    if (script == "match_charge_entry.php") return match_->ChargeEntry(form);
    if (script == "match_refund_entry.php") return match_->RefundEntry(form);
    return match_->FinishRewards(form);
}

// Takes no form and checks no key, unlike the match scripts, so it must not be reachable by a
// request. With the default deadline of 7200 seconds a charge gets two hours to be settled in the
// normal way.
Outcome<int> BackendService::RefundOverdueCharges() {
    return match_->RefundOverdue(context_.config.settleDeadlineSeconds, kOverdueBatch);
}

Json BackendService::AccountAccess(const Form& form, const std::string& address) {
    std::string action = form.Get("action");
    if (action == "create_guest") return CreateGuest(form, address);
    if (action == "login_account") return LoginAccount(form, address);
    return ServiceContext::Reply(false, "unknown_action");
}

// The call count is shared by CreateGuest and LoginAccount, so the purge falls on the 1000th,
// 2000th and so on of their calls together. The age passed is 172800 seconds, two days. Its
// outcome does not affect the request that happens to trigger it.
void BackendService::PurgeNowAndThen(SqlConnection& c, int64_t now) {
    // Old counters go every so often, so random numbers and addresses
    // cannot grow the table without bound.
    if (++throttleCalls_ % 1000 == 0) Throttle::Purge(c, now, 2 * 24 * 3600);
}

// Counts the attempt against the device and the address first, and only then compares with the
// limits. The account and its first session are written in one transaction, so an account without
// a session is not left behind when StartSession fails.
Json BackendService::CreateGuest(const Form& form, const std::string& address) {
    std::string device = form.Get("device_id");
    if (!InputRules::ValidDeviceId(device)) return ServiceContext::Reply(false, "invalid_device_id");
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("create_guest", leased);
    Store::Lease& c = leased.value;
    int64_t now = context_.now();
    const BackendConfig& cfg = context_.config;
    // Every new account mints coins and gems: a few per device and per
    // address in each window.
    Outcome<int64_t> byDevice = Throttle::Window(*c, "guest-device:" + device, now, cfg.guestWindowSeconds);
    // A caller without a known address is held to the device limit alone; 0 cannot exceed the
    // address limit, which is at least 1.
    Outcome<int64_t> byAddress =
        address.empty() ? Outcome<int64_t>(0)
                        : Throttle::Window(*c, "guest-address:" + address, now, cfg.guestWindowSeconds);
    if (!byDevice.Done()) return ServiceContext::NotDone("create_guest", byDevice);
    if (!byAddress.Done()) return ServiceContext::NotDone("create_guest", byAddress);
    PurgeNowAndThen(*c, now);
    // The limits are inclusive: with guestsPerDevice at 3, a count of 3 still gets an account and
    // 4 is refused.
    if (byDevice.value > cfg.guestsPerDevice || byAddress.value > cfg.guestsPerAddress) {
        // Refusals do not use up the allowance: only accounts made count.
        Status uncounted = Throttle::Uncount(*c, "guest-device:" + device);
        // Both counters were raised above, so both are taken back, even when only one of them was
        // over its limit.
        if (uncounted.Done() && !address.empty()) uncounted = Throttle::Uncount(*c, "guest-address:" + address);
        if (!uncounted.Done()) return ServiceContext::NotDone("create_guest", uncounted);
        engine::Log::Warning("[Backend] guest creation refused for " + (address.empty() ? "a caller" : address) +
                             ": limit reached");
        Json reply = ServiceContext::Reply(false, "guest_limit_reached");
        // This is the full length of the window, not the time left in it.
        reply["retry_after"] = cfg.guestWindowSeconds;
        return reply;
    }
    // The counters were written before this point, so they are not part of the transaction.
    Transaction tx(*c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("create_guest", tx.Begun());
    Outcome<int64_t> id = context_.records.CreateGuest(*c, device, now);
    if (!id.Done()) return ServiceContext::NotDone("create_guest", id);
    Outcome<std::string> token = context_.records.StartSession(*c, id.value, device, now);
    if (!token.Done()) return ServiceContext::NotDone("create_guest", token);
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("create_guest", done);
    engine::Log::Info("[Backend] guest account " + std::to_string(id.value) + " created");
    Json reply = ServiceContext::Reply(true, "guest_created");
    reply["token"] = token.value;
    return reply;
}

// Used for the address and the number limit alike, so the reply does not tell which one held the
// login back. The wait is in seconds.
Json BackendService::TooManyAttempts(int64_t retryAfter) {
    Json reply = ServiceContext::Reply(false, "too_many_attempts");
    reply["retry_after"] = retryAfter;
    return reply;
}

// Every attempt is first counted as a failure and taken back once the password proves right, so
// parallel guesses cannot slip in between the check and the count. The order is: validate the
// form, look up the number, count by address, count by number, verify, clear the counts, start the
// session.
Json BackendService::LoginAccount(const Form& form, const std::string& address) {
    std::string phone;
    if (!InputRules::NormalizePhone(form.Get("phone_number"), phone))
        return ServiceContext::Reply(false, "phone_invalid");
    std::string password = form.Get("password");
    if (password.empty()) return ServiceContext::Reply(false, "password_empty");
    // An overlong password gets the answer of a wrong one, before a connection is leased or a hash
    // computed.
    if (password.size() > InputRules::kMaxPasswordBytes) return ServiceContext::Reply(false, "wrong_login");
    std::string device = form.Get("device_id");
    if (!InputRules::ValidDeviceId(device)) return ServiceContext::Reply(false, "invalid_device_id");
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("login", leased);
    Store::Lease& c = leased.value;
    int64_t now = context_.now();
    SqlResult found = c->Run("SELECT id, password_hash FROM players WHERE phone_number = $1", {phone});
    if (!found.ok) return ServiceContext::ServerError("login", found.error);
    // From here on 0 stands for an unregistered number, so no account may have the id 0.
    int64_t id = found.Empty() ? 0 : found.Int(0, 0);
    // A device the account has signed in on keeps its own count, so failures
    // from elsewhere cannot keep the owner out.
    bool knownDevice = false;
    if (id != 0) {
        // Sessions count here whether live or retired, so a device stays known after a sign-in
        // elsewhere has replaced its session.
        SqlResult seen = c->Run("SELECT 1 FROM sessions WHERE player_id = $1 AND device_id = $2 LIMIT 1", {id, device});
        if (!seen.ok) return ServiceContext::ServerError("login", seen.error);
        knownDevice = !seen.Empty();
    }
    // Counted before the password is checked; unknown numbers are counted
    // the same way, so they answer like registered ones.
    const BackendConfig& cfg = context_.config;
    // The same delays serve both counters; only freeFailures is changed before the second. With
    // the default settings the waits grow 2, 4, 8 up to 256 seconds and then stay at 300.
    Throttle::Delays delays{cfg.addressMaxFailures, cfg.loginDelaySeconds, cfg.loginLockSeconds,
                            cfg.loginForgetSeconds};
    std::string addressKey = address.empty() ? "" : "login-address:" + address;
    if (!addressKey.empty()) {
        Outcome<Throttle::Verdict> v = Throttle::Attempt(*c, addressKey, now, delays);
        if (!v.Done()) return ServiceContext::NotDone("login", v);
        // Returning here leaves the number's counter alone, so a caller already held back by
        // address cannot go on raising the delay of somebody's number.
        if (!v.value.allowed) return TooManyAttempts(v.value.retryAfter);
    }
    delays.freeFailures = cfg.loginMaxFailures;
    // Each number has two counters, one for devices it has signed in on and one for all others. An
    // unregistered number always uses the second.
    std::string numberKey = "login-number:" + phone + (knownDevice ? ":known" : ":other");
    Outcome<Throttle::Verdict> v = Throttle::Attempt(*c, numberKey, now, delays);
    if (!v.Done()) return ServiceContext::NotDone("login", v);
    PurgeNowAndThen(*c, now);
    if (!v.value.allowed) {
        engine::Log::Warning("[Backend] login held back after failed attempts (retry in " +
                             std::to_string(v.value.retryAfter) + " s)");
        return TooManyAttempts(v.value.retryAfter);
    }
    // An unknown number costs the same check as a wrong password.
    // (Should that hash fail, the check of an unknown number fails at once.)
    static const std::string dummy = Crypto::HashPassword("no account has this password").value;
    // The verification must stay on the left of the &&: with id != 0 first it would be skipped for
    // unknown numbers, and their quicker reply would give them away. The dummy hash is static, so
    // it is computed once, by the first login to get this far.
    bool right = Crypto::VerifyPassword(id != 0 ? found.Text(0, 1) : dummy, password) && id != 0;
    if (!right) return ServiceContext::Reply(false, "wrong_login");

    // Success clears the number's counter but takes only this one attempt off the address.
    // Otherwise a caller could wipe its failures against other numbers by signing in to an account
    // of its own.
    Status cleared = Throttle::Clear(*c, numberKey);
    if (cleared.Done() && !addressKey.empty()) cleared = Throttle::Uncount(*c, addressKey);
    if (!cleared.Done()) return ServiceContext::NotDone("login", cleared);
    Transaction tx(*c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("login", tx.Begun());
    Outcome<std::string> token = context_.records.StartSession(*c, id, device, now);
    if (!token.Done()) return ServiceContext::NotDone("login", token);
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("login", done);
    engine::Log::Info("[Backend] account " + std::to_string(id) + " signed in");
    Json reply = ServiceContext::Reply(true, "login_ok");
    reply["token"] = token.value;
    return reply;
}

// Exchanges the token for its successor and hands over the pending level-ups with the profile. The
// first checks run outside the transaction to keep it short, which is why the live flag is read
// again inside it.
Json BackendService::PlayerStart(const Form& form) {
    std::string token = form.Get("token");
    std::string device = form.Get("device_id");
    // The client's own has_login_before flag only chooses the message: a missing token after an
    // earlier login is told apart from a first visit.
    if (token.empty())
        return ServiceContext::Reply(false, form.Get("has_login_before") == "1" ? "no_token" : "login_required");
    if (!device.empty() && !InputRules::ValidDeviceId(device))
        return ServiceContext::Reply(false, "invalid_device_id");
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("player_start", leased);
    Store::Lease& c = leased.value;
    Outcome<SessionInfo> found = context_.records.ResolveToken(*c, token);
    if (!found.Done()) return ServiceContext::NotDone("player_start", found);
    const SessionInfo& s = found.value;
    int64_t now = context_.now();
    // This must come before the Live test, which would refuse the replaced token. The limit is
    // exclusive: a token rotated at second 1000 with 300 seconds of grace can be repeated up to
    // second 1299.
    if (s.state == SessionInfo::State::ReplacedHere && s.graceUntil > now)
        return RepeatStart(*c, token, s, device);
    // A retired token asks for a new sign-in rather than another stop, so
    // a device that was signed out elsewhere can recover.
    if (s.state != SessionInfo::State::Live) return ServiceContext::Reply(false, "invalid_token");
    if (!s.active) return ServiceContext::Reply(false, "user_not_active");
    // Without a device id the session's own is used, so the next test passes and RotateSession
    // still gets a device to record.
    if (device.empty()) device = s.deviceId;
    if (device != s.deviceId) return ServiceContext::Reply(false, "device_mismatch");

    // The write part is short: the profile is read after the commit.
    Transaction tx(*c);
    if (!tx.Begun().Done()) return ServiceContext::NotDone("player_start", tx.Begun());
    // Still the live session? A sign-in elsewhere may have come in between.
    SqlResult still = c->Run("SELECT live FROM sessions WHERE token_hash = $1", {Crypto::TokenHash(token)});
    if (!still.ok) return ServiceContext::ServerError("player_start", still.error);
    if (still.Int(0, 0) != 1) return ServiceContext::Reply(false, "invalid_token");
    // Pending level-ups travel once, in this reply (and in a repeat of it).
    SqlResult pending = c->Run("SELECT level_ups_pending, level_up_levels FROM players WHERE id = $1", {s.playerId});
    // Runs after the SELECT, since it wipes the values just read. From here they exist only in
    // pending, until RotateSession stores them with the new session for a possible repeat.
    SqlResult clear =
        c->Run("UPDATE players SET level_ups_pending = 0, level_up_levels = '' WHERE id = $1", {s.playerId});
    if (!pending.ok || !clear.ok) return ServiceContext::ServerError("player_start", pending.error + clear.error);
    // The old token may repeat this start until the new one is used or the
    // grace time passes, so a lost reply does not lose the account.
    Status rotated = context_.records.RotateSession(*c, s.playerId, device, token, now,
                                                    now + context_.config.sessionGraceSeconds, pending.Int(0, 0),
                                                    pending.Text(0, 1));
    if (!rotated.Done()) return ServiceContext::NotDone("player_start", rotated);
    if (Status done = tx.Commit(); !done.Done()) return ServiceContext::NotDone("player_start", done);
    // The new token is computed from the old one, not returned by RotateSession, and RepeatStart
    // relies on the same derivation. Should reading the profile fail now, the rotation stands, and
    // the client can repeat the start with its old token.
    return StartReply(*c, s.playerId, Crypto::SuccessorToken(token), pending.Int(0, 0), pending.Text(0, 1));
}

// Answers a start whose first reply may have been lost. It rotates nothing: it derives the
// successor again from the old token and sends that, so repeating gives the same token each time.
Json BackendService::RepeatStart(SqlConnection& c, const std::string& token, const SessionInfo& old,
                                 const std::string& device) {
    std::string successor = Crypto::SuccessorToken(token);
    Outcome<SessionInfo> found = context_.records.ResolveToken(c, successor, false);
    if (!found.Done()) return ServiceContext::NotDone("player_start", found);
    const SessionInfo& next = found.value;
    // The successor must still be live, unused and of the same player. Once it has been used the
    // client evidently has it, and the old token is worth nothing more.
    if (next.state != SessionInfo::State::Live || !next.fresh || next.playerId != old.playerId)
        return ServiceContext::Reply(false, "invalid_token");
    if (!next.active) return ServiceContext::Reply(false, "user_not_active");
    if (!device.empty() && device != next.deviceId) return ServiceContext::Reply(false, "device_mismatch");
    engine::Log::Info("[Backend] player_start repeated for account " + std::to_string(old.playerId));
    // The level-ups come from the successor's session, because the first start already cleared
    // them in the player's row.
    return StartReply(c, old.playerId, successor, next.startLevelUps, next.startLevels);
}

// Builds the same reply for a first and a repeated start. The level-ups are passed in and set over
// the profile, as the player's row no longer holds them when the profile is read.
Json BackendService::StartReply(SqlConnection& c, int64_t playerId, const std::string& token, int64_t levelUps,
                                const std::string& levels) {
    Outcome<Json> profile = context_.records.Profile(c, playerId);
    if (!profile.Done()) return ServiceContext::NotDone("player_start", profile);
    Json& player = profile.value;
    player["level_ups_from_server"] = levelUps;
    player["level_up_levels"] = levels;
    Json reply = ServiceContext::Reply(true, "ok");
    reply["token"] = token;
    reply["player"] = player;
    return reply;
}

// The player id comes from the token and not from the form, so a caller can read only its own
// profile.
Json BackendService::GetPlayerData(const Form& form) {
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("get_player_data", leased);
    Store::Lease& c = leased.value;
    Outcome<int64_t> id = context_.Authenticate(*c, form.Get("token"));
    if (!id.Done()) return ServiceContext::NotDone("session lookup", id);
    Outcome<Json> player = context_.records.Profile(*c, id.value);
    if (!player.Done()) return ServiceContext::NotDone("get_player_data", player);
    Json reply = ServiceContext::Reply(true, "ok");
    reply["player"] = player.value;
    return reply;
}

// Replaces the whole selection at once. The three ids must be present and lie between 1 and
// 1000000, and a single bad or unowned item leaves the stored selection as it was.
Json BackendService::UpdateSelectedItems(const Form& form) {
    int64_t table, character, card;
    std::vector<int64_t> emotes;
    if (!InputRules::ParseInt(form.Get("selected_table"), 1, 1000000, table) ||
        !InputRules::ParseInt(form.Get("selected_character"), 1, 1000000, character) ||
        !InputRules::ParseInt(form.Get("selected_card"), 1, 1000000, card) ||
        !InputRules::ParseIdList(form.Get("selected_emotes"), context_.config.maxSelectedEmotes, emotes))
        return ServiceContext::Reply(false, "invalid_id");
    // An empty emote list falls back to emote 1, which then goes through the ownership check like
    // the others.
    if (emotes.empty()) emotes.push_back(1);
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("update_selected_items", leased);
    Store::Lease& c = leased.value;
    Outcome<int64_t> player = context_.Authenticate(*c, form.Get("token"));
    if (!player.Done()) return ServiceContext::NotDone("session lookup", player);
    int64_t id = player.value;
    std::vector<std::pair<ItemKind, int64_t>> chosen{
        {ItemKind::Table, table}, {ItemKind::Character, character}, {ItemKind::Card, card}};
    std::string emoteText;
    // Builds the list to check and the text to store in one pass: emotes 3 and 5 are saved and
    // sent back as "3,5".
    for (int64_t e : emotes) {
        chosen.push_back({ItemKind::Emote, e});
        emoteText += (emoteText.empty() ? "" : ",") + std::to_string(e);
    }
    // The first item not owned ends the check.
    for (const auto& [kind, item] : chosen) {
        Outcome<bool> owns = context_.records.Owns(*c, id, kind, item);
        if (!owns.Done()) return ServiceContext::NotDone("update_selected_items", owns);
        if (!owns.value) return ServiceContext::Reply(false, "item_not_owned");
    }
    SqlResult u = c->Run(
        "UPDATE players SET selected_table = $1, selected_character = $2, selected_card = $3, selected_emotes = $4"
        " WHERE id = $5",
        {table, character, card, emoteText, id});
    if (!u.ok) return ServiceContext::ServerError("update_selected_items", u.error);
    Json reply = ServiceContext::Reply(true, "selected_items_updated");
    reply["selected_table"] = table;
    reply["selected_character"] = character;
    reply["selected_card"] = card;
    reply["selected_emotes"] = emoteText;
    return reply;
}

// Lets a client ask whether its token still holds, without rotating it. A replaced token gets no
// grace here, unlike in PlayerStart.
Json BackendService::CheckSession(const Form& form) {
    std::string token = form.Get("token");
    if (token.empty()) return ServiceContext::Reply(false, "no_token");
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("check_session", leased);
    Store::Lease& c = leased.value;
    Outcome<SessionInfo> found = context_.records.ResolveToken(*c, token);
    if (!found.Done()) return ServiceContext::NotDone("check_session", found);
    const SessionInfo& s = found.value;
    switch (s.state) {
        case SessionInfo::State::Unknown:
        case SessionInfo::State::ReplacedHere: return ServiceContext::Reply(false, "invalid_token");
        // Only here does a client learn that a sign-in on another device ended its session;
        // PlayerStart answers the same state with invalid_token.
        case SessionInfo::State::ReplacedElsewhere: return ServiceContext::Reply(false, "concurrent_login");
        case SessionInfo::State::Live: break;
    }
    if (!s.active) return ServiceContext::Reply(false, "user_not_active");
    std::string device = form.Get("device_id");
    // The device is compared only when the client names one.
    if (!device.empty() && device != s.deviceId) return ServiceContext::Reply(false, "device_mismatch");
    return ServiceContext::Reply(true, "session_valid");
}

// Needs the client key but no token, so the form is not read. The season filter leaves out players
// whose trophies belong to another season, without their rows having to be reset first.
Json BackendService::SeasonLeaderboard(const Form&) {
    Outcome<Store::Lease> leased = context_.store.Acquire();
    if (!leased.Done()) return ServiceContext::NotDone("leaderboard", leased);
    Store::Lease& c = leased.value;
    // Most trophies first; equal counts by the older account (lower id).
    SqlResult r = c->Run(
        "SELECT id, username, selected_character, trophies FROM players"
        " WHERE trophy_season = $1 AND trophies > 0 AND active = 1 ORDER BY trophies DESC, id ASC LIMIT $2",
        {context_.config.seasonNumber, context_.config.leaderboardSize});
    if (!r.ok) return ServiceContext::ServerError("leaderboard", r.error);
    // Created as an array, so a season in which nobody has trophies yet gives an empty list.
    Json players = Json::array();
    for (size_t i = 0; i < r.rows.size(); ++i) {
        Json p = Json::object();
        // The rank is the position in the result, so ties get different ranks: accounts 7 and 9
        // with 50 trophies each at the top become 1 and 2.
        p["rank"] = static_cast<int64_t>(i + 1);
        p["user_id"] = r.Int(i, 0);
        p["username"] = r.Text(i, 1);
        p["selected_character"] = r.Int(i, 2);
        p["trophies"] = r.Int(i, 3);
        players.push_back(p);
    }
    Json reply = ServiceContext::Reply(true, "ok");
    reply["season_number"] = context_.config.seasonNumber;
    reply["players"] = players;
    return reply;
}

}  // namespace backend
