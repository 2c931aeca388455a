/*
 * Keeps the player's profile in step with the backend through three routines of one shape: read
 * the stored token, post, suspend until the transfer ends, sort out transport failures and empty
 * bodies, parse, then act on the reply's success and message. Startup also runs without a token
 * and stores the one it gets; refresh and item update end with no_token when none is stored.
 * Callers learn the outcome from public flags and message strings, and the routines write Player
 * only after a reply with success.
 */
#include "account/PlayerDataManager.h"

#include <algorithm>
#include <cctype>

#include "account/BackendClient.h"
#include "account/DeviceIdentity.h"
#include "account/NativeAlert.h"
#include "account/NetworkStatusUI.h"
#include "account/TextTrim.h"
#include "engine/Log.h"
#include "engine/PreferencesStore.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

namespace account {

namespace {

using engine::Log;

// An empty list becomes "1", so the lookups on it find id 1 and no other.
std::string OrOne(const std::string& list) { return list.empty() ? "1" : list; }
// 0, which is also what a missing key reads as, and negative ids become 1; 1 and above pass
// unchanged.
int AtLeastOne(int id) { return id < 1 ? 1 : id; }

}  // namespace

// instance_ stays set until OnRemoved, so the destroy mark has to be tested here to hide a manager
// that is already on its way out.
PlayerDataManager* PlayerDataManager::Instance() {
    if (instance_ && instance_->Object() && instance_->Object()->MarkedForDestroy()) return nullptr;
    return instance_;
}

void PlayerDataManager::OnCreated() {
    // Instance() is null while the former manager is marked for destruction, so a new one created
    // in that time takes over instead of counting as a duplicate.
    if (Instance() && instance_ != this) {
        duplicate_ = true;
        Object()->Destroy();
        return;
    }
    instance_ = this;
    if (engine::Scene* scene = Object()->GetScene(); scene && scene->Manager()) scene->Manager()->MarkPersistent(Object());
}

void PlayerDataManager::OnFirstFrame() {
    // A duplicate may still reach its first frame; it must not post a second startup request or
    // replace the stored token.
    if (duplicate_) return;
    StartRoutine(StartPlayerSystem());
}

void PlayerDataManager::OnRemoved() {
    // Only the current holder clears the pointer. The removal of a duplicate, or of a manager
    // already replaced, must leave the live one registered.
    if (instance_ == this) instance_ = nullptr;
}

BackendClient* PlayerDataManager::Backend() const { return backend ? backend : BackendClient::Current(); }
engine::PreferencesStore* PlayerDataManager::Prefs() const { return engine::PreferencesStore::Current(); }

std::string PlayerDataManager::GetOrCreateDeviceId() { return DeviceIdentity::GetOrCreateDeviceId(Prefs()); }

// LoginKey stays, so after a dropped token the next startup sends an empty token together with
// has_login_before "1".
void PlayerDataManager::DropToken() {
    if (engine::PreferencesStore* prefs = Prefs()) {
        prefs->DeleteKey(TokenKey);
        prefs->Save();
    }
}

void PlayerDataManager::StopForConcurrentLogin() {
    if (NetworkStatusUI* status = NetworkStatusUI::Instance()) status->StopGameForConcurrentLogin();
    else NativeAlert::ShowConcurrentLoginAndRestart();
}

// Copies everything first, then overwrites the lists and selected ids with their defaulted forms.
// Counters such as coins or level keep the value sent, even 0.
void PlayerDataManager::ApplyPlayerData(const PlayerData& data) {
    Player = data;
    Player.unlocked_tables = OrOne(data.unlocked_tables);
    Player.unlocked_characters = OrOne(data.unlocked_characters);
    Player.unlocked_cards = OrOne(data.unlocked_cards);
    Player.unlocked_emotes = OrOne(data.unlocked_emotes);
    Player.selected_emotes = OrOne(data.selected_emotes);
    Player.selected_table = AtLeastOne(data.selected_table);
    Player.selected_character = AtLeastOne(data.selected_character);
    Player.selected_card = AtLeastOne(data.selected_card);
}

// Walks the comma-separated pieces and compares numbers, not text. In "1,12,x" the id 12 matches
// the second piece, id 2 matches nothing, and "x" is skipped without ending the search.
bool PlayerDataManager::HasIdInList(const std::string& list, int id) {
    if (list.empty()) return false;
    size_t start = 0;
    // start may equal the size: for "1," the second round begins at 2, where substr still gives an
    // empty piece, and the missing comma then ends the loop.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string piece = TrimText(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!piece.empty()) {
            // A whole decimal integer, optionally signed; anything else is skipped.
            size_t i = (piece[0] == '-' || piece[0] == '+') ? 1 : 0;
            // The index test comes first because all_of is true for an empty range; a lone "-"
            // would otherwise count as a number and make stoll throw.
            bool digits = i < piece.size() &&
                          std::all_of(piece.begin() + long(i), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
            // At most 10 characters reach stoll, well inside its 64-bit range, so it cannot throw
            // for overflow. The comparison is done in long long: 9999999999 is not cut down to
            // some other id.
            if (digits && piece.size() < 11 && std::stoll(piece) == id) return true;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

// The status flags, the login mark and Player are left as they are.
void PlayerDataManager::ClearLocalTokenOnly() { DropToken(); }

// Resets the stored login and each status flag and message, but keeps the device id key and the
// values in Player; isPlayerLoaded is what says that no profile is loaded.
void PlayerDataManager::ClearAllLocalLoginData() {
    if (engine::PreferencesStore* prefs = Prefs()) {
        prefs->DeleteKey(TokenKey);
        prefs->DeleteKey(LoginKey);
        prefs->Save();
    }
    needRelogin = isCheckingServer = isPlayerLoaded = hasServerError = hasConnectionError = false;
    serverMessage.clear();
    isRefreshingPlayerData = refreshPlayerDataSuccess = false;
    refreshPlayerDataMessage.clear();
    isUpdatingSelectedItems = selectedItemsUpdateSuccess = false;
    selectedItemsUpdateMessage.clear();
}

void PlayerDataManager::LogLoadedPlayer() {
    Log::Info("PLAYER LOADED SUCCESSFULLY");
    Log::Info("User ID: " + std::to_string(Player.id));
    Log::Info("Username: " + Player.username);
    Log::Info("Coins: " + std::to_string(Player.coins));
    Log::Info("Gems: " + std::to_string(Player.gems));
    Log::Info("Season: " + std::to_string(Player.season_number));
    Log::Info("Trophies: " + std::to_string(Player.trophies));
    Log::Info("Selected Table: " + std::to_string(Player.selected_table));
    Log::Info("Selected Character: " + std::to_string(Player.selected_character));
    Log::Info("Selected Card: " + std::to_string(Player.selected_card));
    Log::Info("Selected Emotes: " + Player.selected_emotes);
}

// Each path ends with isCheckingServer false and at most one of the other status flags true, which
// is what a poller relies on. It must stay true for any exit added here.
engine::Routine PlayerDataManager::StartPlayerSystem() {
    needRelogin = isPlayerLoaded = hasServerError = hasConnectionError = false;
    isCheckingServer = true;
    serverMessage.clear();

    engine::PreferencesStore* prefs = Prefs();
    std::string token = prefs ? prefs->GetString(TokenKey) : "";
    std::string deviceId = GetOrCreateDeviceId();
    // Tells the backend whether this installation has completed a startup before; the key is
    // written only after a successful one.
    std::string hasLoginBefore = prefs && prefs->HasKey(LoginKey) ? "1" : "0";
    BackendClient* client = Backend();
    // Stays null without a client, so the transport check below has to test client before it
    // dereferences t.
    std::shared_ptr<engine::HttpTransfer> t;
    if (client) {
        t = client->Post(BackendPaths::PlayerStart,
                         {{"api_key", client->ApiKey()},
                          {"token", token},
                          {"device_id", deviceId},
                          {"has_login_before", hasLoginBefore}},
                         requestTimeout);
        co_await AwaitTransfer(t);
    }
    // A missing client is treated like a transport failure: its text goes into error, and the
    // connection error path handles both.
    std::string error = !client ? "no backend client" : TransportError(*t);
    std::string body = t && error.empty() ? t->body : "";
    if (error.empty()) Log::Info("SERVER RESPONSE: " + WithoutToken(body));

    // Both helpers set their own flag and clear the other, so the two error states cannot be on
    // together. Only this one reports a network failure; serverError is for replies that did
    // arrive.
    auto connectionError = [this](const std::string& message) {
        serverMessage = message;
        hasConnectionError = true;
        hasServerError = false;
        isCheckingServer = false;
        ReportNetworkFailure();
    };
    auto serverError = [this](const std::string& message) {
        serverMessage = message;
        hasServerError = true;
        hasConnectionError = false;
        isCheckingServer = false;
    };

    if (!error.empty()) {
        connectionError(error);
        Log::Error("NETWORK ERROR: " + error);
        co_return;
    }
    if (body.empty()) {
        connectionError("empty_response");
        Log::Error("SERVER RESPONSE IS EMPTY");
        co_return;
    }
    // A body came back, so the network counts as working even if the content turns out unusable
    // below.
    ReportNetworkSuccess();
    PlayerStartResponse reply;
    std::string parseError;
    ReplyKind kind = ReadPlayerStart(body, reply, parseError);
    if (kind == ReplyKind::NotJson) {
        serverError("json_parse_error");
        Log::Error("JSON PARSE ERROR: " + parseError);
        co_return;
    }
    if (kind == ReplyKind::NoObject) {
        serverError("null_response");
        Log::Error("RESPONSE OBJECT IS NULL");
        co_return;
    }
    if (!reply.success) {
        serverMessage = reply.message;
        Log::Error("SERVER SUCCESS FALSE. MESSAGE: " + reply.message);
        // These three messages mean the token is of no use. It is dropped and needRelogin is set
        // instead of an error flag, so a poller can tell a needed sign-in from a failed request.
        if (reply.message == "login_required" || reply.message == "invalid_token" || reply.message == "no_token") {
            needRelogin = true;
            isCheckingServer = isPlayerLoaded = hasServerError = hasConnectionError = false;
            DropToken();
            Log::Warning("USER NEEDS RELOGIN");
        } else if (reply.message == "concurrent_login") {
            // With all flags cleared, a poller sees neither success nor an error to retry; the
            // stop call takes over from here. The stored token is kept.
            isCheckingServer = isPlayerLoaded = hasServerError = hasConnectionError = false;
            StopForConcurrentLogin();
        } else {
            serverError(reply.message);
        }
        co_return;
    }
    if (!reply.player.present) {
        serverError("player_data_null");
        Log::Error("PLAYER DATA IS NULL");
        co_return;
    }
    // A success without a token is refused before anything is stored, because the later requests
    // depend on it and an empty value would overwrite the stored one.
    if (reply.token.empty()) {
        serverError("token_empty");
        Log::Error("TOKEN IS EMPTY");
        co_return;
    }
    serverMessage = reply.message;
    // The reply's token replaces the one sent, and one Save covers both keys. Without a store the
    // profile still loads, but nothing is kept for the next start.
    if (prefs) {
        prefs->SetString(TokenKey, reply.token);
        prefs->SetInt(LoginKey, 1);
        prefs->Save();
    }
    ApplyPlayerData(reply.player.data);
    needRelogin = isCheckingServer = hasServerError = hasConnectionError = false;
    // Set after Player is filled, so whoever sees the flag can read the profile.
    isPlayerLoaded = true;
    LogLoadedPlayer();
}

void PlayerDataManager::RefreshPlayerData() { StartRoutine(RefreshPlayerDataRoutine()); }

// Unlike startup, this leaves isCheckingServer and isPlayerLoaded alone. On failure the profile
// already held stays in Player, and refreshPlayerDataMessage gives the reason.
engine::Routine PlayerDataManager::RefreshPlayerDataRoutine() {
    isRefreshingPlayerData = true;
    refreshPlayerDataSuccess = false;
    refreshPlayerDataMessage.clear();
    engine::PreferencesStore* prefs = Prefs();
    std::string token = prefs ? prefs->GetString(TokenKey) : "";
    BackendClient* client = Backend();
    if (token.empty() || !client) {
        isRefreshingPlayerData = false;
        refreshPlayerDataMessage = "no_token";
        needRelogin = true;
        co_return;
    }
    auto t = client->Post(BackendPaths::GetPlayerData, {{"api_key", client->ApiKey()}, {"token", token}},
                          requestTimeout);
    // The routine is suspended here for up to many frames; isRefreshingPlayerData is true for that
    // time.
    co_await AwaitTransfer(t);
    const std::string failure = TransportError(*t);
    if (failure.empty()) Log::Info("REFRESH PLAYER DATA RESPONSE: " + WithoutToken(t->body));
    // Cleared once, before the reply is sorted out, so that none of the exits below can leave the
    // refresh marked as running.
    isRefreshingPlayerData = false;
    refreshPlayerDataSuccess = false;
    if (!failure.empty() || t->body.empty()) {
        refreshPlayerDataMessage = failure.empty() ? "empty_response" : failure;
        hasConnectionError = true;
        ReportNetworkFailure();
        co_return;
    }
    ReportNetworkSuccess();
    RefreshPlayerDataResponse reply;
    std::string parseError;
    ReplyKind kind = ReadRefresh(t->body, reply, parseError);
    if (kind == ReplyKind::NotJson) {
        refreshPlayerDataMessage = "json_parse_error";
        Log::Error("REFRESH JSON ERROR: " + parseError);
        co_return;
    }
    if (kind == ReplyKind::NoObject) {
        refreshPlayerDataMessage = "null_response";
        co_return;
    }
    // Set for success and refusal alike; the missing-player case below overwrites it with its own
    // text.
    refreshPlayerDataMessage = reply.message;
    if (reply.success) {
        if (!reply.player.present) {
            refreshPlayerDataMessage = "player_data_null";
            co_return;
        }
        ApplyPlayerData(reply.player.data);
        // A good refresh also withdraws an earlier sign-in request or connection error;
        // hasServerError is not touched.
        needRelogin = false;
        hasConnectionError = false;
        refreshPlayerDataSuccess = true;
        Log::Info("PLAYER DATA REFRESHED");
        co_return;
    }
    // user_not_active is handled as a lost sign-in here, while startup turns that message into a
    // server error.
    if (reply.message == "invalid_token" || reply.message == "no_token" || reply.message == "user_not_active") {
        needRelogin = true;
        DropToken();
    }
    if (reply.message == "concurrent_login") StopForConcurrentLogin();
}

void PlayerDataManager::UpdateSelectedItems(int selectedTable, int selectedCharacter, int selectedCard,
                                            std::string selectedEmotes) {
    StartRoutine(UpdateSelectedItemsRoutine(selectedTable, selectedCharacter, selectedCard, std::move(selectedEmotes)));
}

// The list is taken by value because the coroutine frame then owns it; a reference could dangle
// once the routine suspends.
engine::Routine PlayerDataManager::UpdateSelectedItemsRoutine(int table, int character, int card, std::string emotes) {
    isUpdatingSelectedItems = true;
    selectedItemsUpdateSuccess = false;
    selectedItemsUpdateMessage.clear();
    engine::PreferencesStore* prefs = Prefs();
    std::string token = prefs ? prefs->GetString(TokenKey) : "";
    BackendClient* client = Backend();
    if (token.empty() || !client) {
        isUpdatingSelectedItems = false;
        selectedItemsUpdateMessage = "no_token";
        co_return;
    }
    // The defaults are applied before sending: a table of 0 goes out as "1", and an empty emote
    // list as "1".
    auto t = client->Post(BackendPaths::UpdateSelectedItems,
                          {{"api_key", client->ApiKey()},
                           {"token", token},
                           {"selected_table", std::to_string(AtLeastOne(table))},
                           {"selected_character", std::to_string(AtLeastOne(character))},
                           {"selected_card", std::to_string(AtLeastOne(card))},
                           {"selected_emotes", OrOne(emotes)}},
                          requestTimeout);
    co_await AwaitTransfer(t);
    const std::string failure = TransportError(*t);
    if (failure.empty()) Log::Info("UPDATE SELECTED RESPONSE: " + WithoutToken(t->body));
    isUpdatingSelectedItems = false;
    // The failure goes to the update message and the network status only; hasConnectionError,
    // which refresh sets in this case, stays as it was.
    if (!failure.empty() || t->body.empty()) {
        selectedItemsUpdateMessage = failure.empty() ? "empty_response" : failure;
        ReportNetworkFailure();
        co_return;
    }
    ReportNetworkSuccess();
    UpdateSelectedItemsResponse reply;
    std::string parseError;
    ReplyKind kind = ReadReply(t->body, reply, parseError);
    if (kind == ReplyKind::NotJson) {
        selectedItemsUpdateMessage = "json_parse_error";
        Log::Error(parseError);
        co_return;
    }
    if (kind == ReplyKind::NoObject) {
        selectedItemsUpdateMessage = "null_response";
        co_return;
    }
    selectedItemsUpdateMessage = reply.message;
    if (reply.success) {
        // Player takes the selection from the reply, not the one asked for, so it follows what the
        // backend answered. An id missing from the reply reads as 0 and becomes 1.
        Player.selected_table = AtLeastOne(reply.selected_table);
        Player.selected_character = AtLeastOne(reply.selected_character);
        Player.selected_card = AtLeastOne(reply.selected_card);
        Player.selected_emotes = OrOne(reply.selected_emotes);
        selectedItemsUpdateSuccess = true;
        co_return;
    }
    if (reply.message == "concurrent_login") StopForConcurrentLogin();
}

}  // namespace account
