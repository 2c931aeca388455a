#pragma once
// Test rig of the account code: a real hokm-backend process on a free
// loopback port with a database of its own, and the client's real loading
// and menu scenes on a manual clock with the recording platform bridge,
// a preferences store in a data folder of the test and the real HTTP client.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "engine/ChildProcess.h"
#include "engine/Clock.h"
#include "engine/HttpClient.h"
#include "engine/Json.h"
#include "engine/MainLoop.h"
#include "engine/PlatformBridge.h"
#include "engine/PreferencesStore.h"
#include "engine/SceneManager.h"
#include "engine/ScopedHooks.h"
#include "engine/Settings.h"
#include "scenes/ClientServices.h"

namespace engine::ui {
class InputField;
class Selectable;
}  // namespace engine::ui

namespace accounttest {

using Fields = std::map<std::string, std::string>;
constexpr const char* kApiKey = "account-test-client-key";
constexpr const char* kMatchKey = "account-test-match-key";

// A fresh folder under the system's temp folder, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return path_; }
    std::string Sub(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// hokm-backend started as its users start it, with a config file of the test.
class BackendProcess {
public:
    explicit BackendProcess(const std::string& dir);
    ~BackendProcess();
    bool Start(std::string& error);
    void Kill();
    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string ConfigPath() const { return dir_ + "/backend.toml"; }

    // A client script of /pelorin/api, posted by the test itself (setup and checks).
    engine::Json Post(const std::string& script, Fields fields);
    // A new guest account; its token.
    std::string NewGuest(const std::string& device);
    engine::Json Profile(const std::string& token);
    // Pays one match's rewards through hokm-backend-cgi, as the game server does.
    bool Rewards(const std::vector<std::string>& winners, const std::vector<std::string>& losers);

private:
    std::string dir_;
    int port_ = 0;
    engine::ChildProcess process_;
    std::unique_ptr<httplib::Client> http_;
};

// The client's account scenes in this process.
class ClientRig {
public:
    ClientRig(const std::string& dataDir, const std::string& baseUrl, const std::string& apiKey = kApiKey);
    ~ClientRig();
    ClientRig(const ClientRig&) = delete;
    ClientRig& operator=(const ClientRig&) = delete;

    // Loads the loading scene, as the intro's hand-off does.
    void Start();
    // One frame of `step` seconds.
    void Frame(double step = 1.0 / 60);
    // Frames until the predicate holds; false after `gameSeconds` of manual
    // time (HTTP runs for real meanwhile, so each frame yields a little).
    bool RunUntil(const std::function<bool()>& done, double gameSeconds = 30, double step = 1.0 / 60);
    void RunFor(double gameSeconds, double step = 1.0 / 60);
    // Until the scene is active and has run its first frame (its controls are wired then).
    bool RunUntilScene(const std::string& name, double gameSeconds = 30);
    std::string Active() { return scenes.ActiveScene().Name(); }

    // The live control whose operation is this name, or nullptr.
    engine::ui::Selectable* Control(const std::string& operation);
    // Presses the live, interactable button of the operation; false when none.
    bool Tap(const std::string& operation);
    bool Type(const std::string& operation, const std::string& text);
    // A live object by name in the active or persistent scene.
    engine::SceneObject* Find(const std::string& name) { return scenes.FindObject(name); }
    bool Shown(const std::string& name) { return Find(name) != nullptr; }
    // A live object of the active scene by its path from the root ("Canvas/Panel/Text").
    engine::SceneObject* Path(const std::string& path) {
        engine::SceneObject* o = scenes.ActiveScene().Find(path);
        return o && o->IsLive() ? o : nullptr;
    }
    template <class T>
    T* Get() {
        T* found = nullptr;
        for (engine::Scene* s : {&scenes.ActiveScene(), &scenes.PersistentScene()})
            s->Walk([&](engine::SceneObject& o) {
                if (!found && o.IsLive()) found = o.GetComponent<T>();
            });
        return found;
    }

    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    engine::HttpClient http;
    std::unique_ptr<engine::PreferencesStore> prefs;
    engine::RecordingPlatformBridge bridge;
    engine::Settings settings;
    // Sets the process-wide lookups and hooks of the rig and its scenes; cleared when the rig goes.
    engine::ScopedHooks hooks;
    scenes::ClientServices services;
};

// A server on loopback that answers every path with a fixed reply (or never
// in time), for the replies the real backend never gives.
class OddServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        double delaySeconds = 0;
    };
    OddServer();
    ~OddServer();
    void Answer(const Reply& reply);
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Requests() const { return requests_; }
    // Form fields of the last request.
    Fields LastFields() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    Reply reply_;
    Fields last_;
    std::atomic<int> requests_{0};
};

// A program run to its end (at most `timeoutSeconds`): its exit code (-1 when
// killed or not started) and its error output.
struct ProgramResult {
    int exitCode = -1;
    std::string out, err;
};
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env, const std::string& input,
                         double timeoutSeconds = 60);

// The text of a label on a live object ("" when missing).
std::string TextOf(engine::SceneObject* object);

}  // namespace accounttest
