#pragma once
// The account's part of the client's scenes: installs the backend client
// (from the backend.* settings), the device id's folder, the alerts' restart
// form and the menus' view of the account (profile and shop actions), and
// adds the account's builders to the menu scene:
//   "session"     (order 5)   session watch and network status; uses the
//                             named "weak_connection" notice when a builder
//                             before it published one, else makes its own
//   "profile"     (order 10)  profile summary in the header
//   "leaderboard" (order 200) the season list on the leaderboard page; fills
//                             the named "leaderboard.content" when published
//   "account"     (order 210) player actions: account card on the settings
//                             page (or the named "settings.page"), its panels,
//                             notices, waiting indicator and level-up display;
//                             publishes "account.actions" (the object holding
//                             the MenuPlayerActionsManager)
// Main thread; call once the services exist (ClientScenes::Register does).
#include "scenes/ClientServices.h"

namespace scenes {

class AccountScenes {
public:
    // The backend client, the menus' account view and the match's profile
    // hooks are set through services.hooks, which takes them back.
    static void Install(const ClientServices& services);
};

}  // namespace scenes
