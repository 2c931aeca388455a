#pragma once
// What the menus need of the signed-in account: the cached profile they show
// and the player actions the shop forwards (each sends its request to the
// backend, refreshes the profile and then has the shop panels rebuilt). The
// app installs one adapter over its profile holder and player actions; tests
// install a fake. Main loop only; the installed object must outlive its use.
#include <string>

namespace menus {

// The profile fields the menus read, named as the backend's keys.
struct MenuPlayer {
    int id = 0;
    std::string username;
    int coins = 0;
    int gems = 0;
    int level = 0;
    int hp_level = 0;
    int hp_max = 0;
    std::string hp_text;
    int trophies = 0;
    std::string unlocked_tables = "1";
    std::string unlocked_characters = "1";
    std::string unlocked_cards = "1";
    int selected_table = 1;
    int selected_character = 1;
    int selected_card = 1;
    std::string unlocked_emotes = "1";
    std::string selected_emotes = "1";
};

class MenuAccount {
public:
    virtual ~MenuAccount() = default;

    // The cached profile; nullptr while no profile holder exists.
    virtual const MenuPlayer* Player() const = 0;

    virtual void SelectCard(int id) = 0;
    virtual void BuyCard(int id, int price) = 0;
    virtual void SelectCharacter(int id) = 0;
    virtual void BuyCharacter(int id, int price) = 0;
    virtual void SelectTable(int id) = 0;
    virtual void BuyTable(int id, int price) = 0;
    // Emotes: several are selected at once (the list as in selected_emotes).
    virtual void BuyEmote(int id, int price) { (void)id, (void)price; }
    virtual void SelectEmotes(const std::string& list) { (void)list; }

    // The account of this process; nullptr until one is installed.
    static MenuAccount* Current();
    static void Install(MenuAccount* account);
};

}  // namespace menus
