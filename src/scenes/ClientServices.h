#pragma once
// What the app's scenes are built with: the app's settings and the services
// every scene may use. Made once by the app before the first scene and kept
// until it stops; scene builders keep the pointers, never own them. Main
// thread only. A pointer left null (a test that needs no HTTP, say) means the
// service is absent and the scene skips what needs it.
//
// hooks: the app's owner of the process-wide lookups and hooks the scenes
// set (the backend client, the menus' account view, the match's links):
// set through it, they are taken back when the app closes. Left null (a
// test's scenes), they stay set until the next install replaces them.
#include <string>

namespace art {
class ArtLibrary;
}
namespace engine {
class HttpClient;
class MainLoop;
class PreferencesStore;
class SceneManager;
class ScopedHooks;
class Settings;
}  // namespace engine

namespace scenes {

struct ClientServices {
    engine::Settings* settings = nullptr;
    engine::MainLoop* loop = nullptr;
    engine::SceneManager* scenes = nullptr;
    art::ArtLibrary* art = nullptr;
    engine::HttpClient* http = nullptr;
    engine::PreferencesStore* prefs = nullptr;
    engine::ScopedHooks* hooks = nullptr;
    std::string dataDir;
};

}  // namespace scenes
