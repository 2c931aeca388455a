#pragma once
// The one holder of the signed-in player's profile. Made in the loading
// scene; the first one becomes Instance() and is kept across scene changes
// (until the in-process restart destroys it), a later one destroys itself.
// On its first frame it runs the profile startup against the backend (the
// stored token and the device id) and ends in exactly one status: loaded,
// sign-in needed, connection error, server error, or none of them when the
// account is signed in elsewhere (the game is stopped then). The loading
// scene polls those flags. Later it refreshes the profile after player
// actions and sends the selected items. Every request whose body arrived
// reports a success to the network status, every transport failure or empty
// body a failure. Token values never reach the log.
//
// Other parts read Player and the flags directly. Main loop only.
#include <string>

#include "account/PlayerData.h"
#include "engine/Component.h"

namespace engine {
class PreferencesStore;
}  // namespace engine

namespace account {

class BackendClient;

class PlayerDataManager : public engine::CopyableComponent<PlayerDataManager> {
public:
    static constexpr const char* TokenKey = "auth_token";
    static constexpr const char* DeviceIdKey = "device_id";
    static constexpr const char* LoginKey = "login";

    // The live manager, or nullptr (also while it is being destroyed).
    static PlayerDataManager* Instance();

    // Scene data: the backend (the installed one when null), time-out.
    BackendClient* backend = nullptr;
    double requestTimeout = 10;

    PlayerData Player;

    bool needRelogin = false;
    bool isCheckingServer = false;
    bool isPlayerLoaded = false;
    bool hasServerError = false;
    bool hasConnectionError = false;
    std::string serverMessage;

    bool isUpdatingSelectedItems = false;
    bool selectedItemsUpdateSuccess = false;
    std::string selectedItemsUpdateMessage;

    bool isRefreshingPlayerData = false;
    bool refreshPlayerDataSuccess = false;
    std::string refreshPlayerDataMessage;

    void RefreshPlayerData();
    engine::Routine RefreshPlayerDataRoutine();
    void UpdateSelectedItems(int selectedTable, int selectedCharacter, int selectedCard, std::string selectedEmotes);

    bool HasUnlockedTable(int tableId) const { return HasIdInList(Player.unlocked_tables, tableId); }
    bool HasUnlockedCharacter(int characterId) const { return HasIdInList(Player.unlocked_characters, characterId); }
    bool HasUnlockedCard(int cardId) const { return HasIdInList(Player.unlocked_cards, cardId); }
    bool HasUnlockedEmote(int emoteId) const { return HasIdInList(Player.unlocked_emotes, emoteId); }
    bool HasSelectedEmote(int emoteId) const { return HasIdInList(Player.selected_emotes, emoteId); }
    static bool HasIdInList(const std::string& list, int id);

    void ClearLocalTokenOnly();
    void ClearAllLocalLoginData();

    void OnCreated() override;
    void OnFirstFrame() override;
    void OnRemoved() override;

    // Copies a profile into Player with the default rules for empty lists and ids.
    void ApplyPlayerData(const PlayerData& data);

private:
    engine::Routine StartPlayerSystem();
    engine::Routine UpdateSelectedItemsRoutine(int table, int character, int card, std::string emotes);
    std::string GetOrCreateDeviceId();
    BackendClient* Backend() const;
    engine::PreferencesStore* Prefs() const;
    void DropToken();
    void StopForConcurrentLogin();
    void LogLoadedPlayer();

    bool duplicate_ = false;
    static inline PlayerDataManager* instance_ = nullptr;
};

}  // namespace account
