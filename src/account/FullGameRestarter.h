#pragma once
// Restarts the client inside the running process: game time runs again,
// every persistent object (the profile holder, the game's network client and
// everything else kept across scenes) is destroyed, and the loading scene
// "load" replaces every loaded scene. The app's input dispatcher is the one
// persistent object kept: it belongs to the window, not to the game.
// Class-wide; works on the process's scene manager. Main loop only.

namespace account {

class FullGameRestarter {
public:
    static constexpr const char* LoadingScene = "load";
    static void RestartToLoading();

private:
    static void DestroyDontDestroyObjects();
};

}  // namespace account
