/*
 * Runs the client's account scenes and the backend under test control. BackendProcess writes a
 * configuration, starts the server as a child process and posts forms to it; OddServer stands in
 * for a server with replies the test chooses. ClientRig connects settings, transfers, preferences
 * and scenes to one main loop and steps it on a game clock, so tests wait for conditions and then
 * tap or type into controls by operation name. BackendProcess::Start must succeed before anything
 * is posted, since it creates the HTTP client.
 */
#include "account/AccountFixture.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "account/BackendClient.h"
#include "account/NativeAlert.h"
#include "engine/FormEncoding.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "scenes/AccountScenes.h"
#include "scenes/LoadScene.h"
#include "scenes/MenuScene.h"

namespace accounttest {

namespace {

// A file that cannot be opened reads as an empty string, which lets Start poll for the port file
// before it exists.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string FormOf(const Fields& fields) {
    engine::FormFields form(fields.begin(), fields.end());
    return engine::EncodeForm(form);
}

}  // namespace

TempFolder::TempFolder() {
    // The random part of the name keeps test runs at the same time out of each other's folders.
    path_ = std::filesystem::temp_directory_path() / ("hokm-account-" + engine::NewUuid4());
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    std::filesystem::remove_all(path_, ec);
}

// Creates the folder on first use; asking for the same name again gives the same folder with its
// contents.
std::string TempFolder::Sub(const std::string& name) const {
    std::filesystem::create_directories(path_ / name);
    return (path_ / name).string();
}

BackendProcess::BackendProcess(const std::string& dir) : dir_(dir) {}

// Ends the child with its owner, so a test that returns early leaves no server running.
BackendProcess::~BackendProcess() { Kill(); }

bool BackendProcess::Start(std::string& error) {
    // A port file left by an earlier start would otherwise be read at once as the new server's
    // port.
    std::filesystem::remove(dir_ + "/port");
    // Port 0 lets the system choose a free port, which comes back through port_file. The stream is
    // a temporary, so the file is flushed and closed at the end of this statement, before the
    // child starts.
    std::ofstream(ConfigPath()) << "[http]\naddress = \"127.0.0.1\"\nport = 0\nthreads = 8\nport_file = \"" << dir_
                                << "/port\"\n[store]\nkind = \"sqlite\"\ndata_dir = \"" << dir_
                                << "/db\"\n[keys]\napi_key = \"" << kApiKey << "\"\nmatch_api_key = \"" << kMatchKey
                                << "\"\n[accounts]\nguests_per_address = 10000\nguests_per_device = 100\n"
                                   "[economy]\nallow_client_grants = true\n[season]\nnumber = 3\n";
    engine::ChildProcess::Options o;
    o.program = HOKM_BACKEND_BIN;
    o.arguments = {"--config", ConfigPath()};
    o.outputFile = dir_ + "/backend.log";
    if (!process_.Start(o, error)) return false;
    // Polls for about ten seconds at most: 1000 tries, 10 ms apart while the file is missing or
    // empty.
    for (int i = 0; i < 1000 && port_ == 0; ++i) {
        std::string text = ReadAll(dir_ + "/port");
        if (!text.empty()) port_ = std::atoi(text.c_str());
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (port_ == 0) {
        // The server's own log goes into the message, since it is the likeliest place to show why
        // no port appeared.
        error = "no port from hokm-backend: " + ReadAll(dir_ + "/backend.log");
        return false;
    }
    http_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    http_->set_tcp_nodelay(true);
    return true;
}

void BackendProcess::Kill() {
    if (process_.Running()) process_.Kill();
}

// The fields are taken by value so the key can be added to them; a caller that passes its own
// api_key keeps it. The HTTP status is not looked at: a failed transfer or a body that does not
// parse gives an empty object.
engine::Json BackendProcess::Post(const std::string& script, Fields fields) {
    if (!fields.count("api_key")) fields["api_key"] = kApiKey;
    auto r = http_->Post(("/pelorin/api/" + script).c_str(), FormOf(fields), "application/x-www-form-urlencoded");
    engine::Json j;
    std::string error;
    if (!r || !engine::ParseJson(r->body, j, error)) return engine::Json::object();
    return j;
}

std::string BackendProcess::NewGuest(const std::string& device) {
    engine::Json j = Post("account_access.php", {{"action", "create_guest"}, {"device_id", device}});
    return engine::JsonString(j, "token");
}

engine::Json BackendProcess::Profile(const std::string& token) {
    engine::Json j = Post("get_player_data.php", {{"token", token}});
    // A reply without a player gives an empty object, so callers can look members up without a
    // check of their own.
    return j.contains("player") ? j["player"] : engine::Json::object();
}

// Charges all players and then settles the match, both under one match id. The && stops after a
// failed charge, so no reward is tried without one.
bool BackendProcess::Rewards(const std::vector<std::string>& winners, const std::vector<std::string>& losers) {
    auto join = [](const std::vector<std::string>& list) {
        std::string out;
        for (const std::string& t : list) out += (out.empty() ? "" : ",") + t;
        return out;
    };
    // A reward settles a charge: a free one (fee 0) under a match id of its own.
    std::vector<std::string> all = winners;
    all.insert(all.end(), losers.begin(), losers.end());
    std::string matchId = engine::NewUuid4();
    // Runs the script as a CGI request: the body goes to standard input, and CONTENT_LENGTH must
    // give its exact size in bytes. The configuration is the file Start writes, so Start has to
    // come first.
    auto run = [&](const std::string& script, const std::string& body) {
        ProgramResult r = RunProgram(HOKM_BACKEND_CGI_BIN, {},
                                     {{"HOKM_BACKEND_CONFIG", ConfigPath()},
                                      {"REQUEST_METHOD", "POST"},
                                      {"REDIRECT_STATUS", "200"},
                                      {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                                      {"CONTENT_LENGTH", std::to_string(body.size())},
                                      {"SCRIPT_FILENAME", "/srv/hokm/pelorin/api/" + script}},
                                     body);
        // The text must match exactly, without a space after the colon, and the program must also
        // exit with 0.
        return r.exitCode == 0 && r.out.find("\"success\":true") != std::string::npos;
    };
    return run("match_charge_entry.php",
               FormOf({{"api_key", kMatchKey}, {"entry_fee", "0"}, {"tokens", join(all)}, {"match_id", matchId}})) &&
           run("match_finish_rewards.php", FormOf({{"api_key", kMatchKey},
                                                   {"winner_tokens", join(winners)},
                                                   {"loser_tokens", join(losers)},
                                                   {"match_id", matchId}}));
}

ClientRig::ClientRig(const std::string& dataDir, const std::string& baseUrl, const std::string& apiKey) {
    // The settings are defined before any of them is given a value.
    account::DefineSettings(settings);
    std::string error;
    settings.Set("backend.base_url", baseUrl, error);
    settings.Set("backend.api_key", apiKey, error);
    settings.Set("backend.restart_in_process", "true", error);
    http.AttachTo(loop);
    prefs = std::make_unique<engine::PreferencesStore>(engine::DataFolder(dataDir));
    hooks.Install(&engine::PreferencesStore::Install, &engine::PreferencesStore::Current, prefs.get());
    hooks.Install(&engine::PlatformBridge::Install, [] { return &engine::PlatformBridge::Current(); },
                  static_cast<engine::PlatformBridge*>(&bridge));
    // The services are filled in completely before the scenes are installed with them.
    services.hooks = &hooks;
    services.settings = &settings;
    services.loop = &loop;
    services.scenes = &scenes;
    services.http = &http;
    services.prefs = prefs.get();
    services.dataDir = dataDir;
    scenes::AccountScenes::Install(services);
    // Both builders capture this rig, so it must stay at the same address for as long as scenes
    // can be built.
    scenes.Register(scenes::LoadScene::kName, [this](engine::Scene& s) { scenes::LoadScene::Build(s, services); });
    scenes.Register(scenes::MenuScene::kName, [this](engine::Scene& s) { scenes::MenuScene::Build(s, services); });
}

ClientRig::~ClientRig() {
    scenes.DestroyPersistent();
    // Called directly because no further frame of the loop runs here.
    scenes.RunEndOfFrame();
    // The scenes are gone: every lookup and hook the rig and its scenes set goes back.
    hooks.Clear();
}

void ClientRig::Start() { scenes.LoadScene(scenes::LoadScene::kName); }

void ClientRig::Frame(double step) {
    // While a transfer is out the clock stands still: a loopback reply takes
    // real time that a loaded machine stretches, and game time must not run
    // ahead of it (the transfer's own time-out is real time).
    bool waiting = http.ActiveCount() > 0;
    if (!waiting) clock.Advance(step);
    loop.RunFrame();
    // Gives the processor away briefly, so that waiting for a reply is not a busy loop. The flag
    // was taken before the frame, so a transfer begun in this frame causes a pause from the next
    // one on.
    if (waiting) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The condition is tested before each frame, so one that already holds returns true without
// running any. Two limits end the wait: gameSeconds on the game clock and 20 seconds of real time.
bool ClientRig::RunUntil(const std::function<bool()>& done, double gameSeconds, double step) {
    double end = clock.Now() + gameSeconds;
    auto wallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        // Game time races ahead of loopback transfers; the limit waits for them.
        if (http.ActiveCount() > 0 && end < clock.Now() + 1) end = clock.Now() + 1;
        // Cannot be reached while a transfer is out, because the limit then lies at least a second
        // ahead: at 9.9 with an end of 10, it moves to 10.9. That also leaves game time to handle
        // the reply.
        if (clock.Now() >= end) return false;
        if (std::chrono::steady_clock::now() > wallEnd) return false;
        Frame(step);
    }
    return true;
}

bool ClientRig::RunUntilScene(const std::string& name, double gameSeconds) {
    if (!RunUntil([&] { return Active() == name; }, gameSeconds)) return false;
    // One more frame, so the caller finds a scene that has run since it was seen to be active.
    Frame();
    return true;
}

// Frames spent waiting for a transfer do not advance the clock, so this can run more than
// gameSeconds / step frames. There is no limit in real time.
void ClientRig::RunFor(double gameSeconds, double step) {
    double end = clock.Now() + gameSeconds;
    while (clock.Now() < end) Frame(step);
}

// Searches the active scene before the persistent one and returns the first live match that can be
// used. A control that is disabled counts as absent and gives nullptr.
engine::ui::Selectable* ClientRig::Control(const std::string& operation) {
    engine::ui::Selectable* found = nullptr;
    for (engine::Scene* s : {&scenes.ActiveScene(), &scenes.PersistentScene()})
        s->Walk([&](engine::SceneObject& o) {
            // Returning leaves only this visit, not the walk, so the test on found keeps a later
            // match from replacing the first.
            if (found || !o.IsLive()) return;
            auto* c = o.GetComponent<engine::ui::Selectable>();
            if (c && c->operation == operation && c->IsInteractable()) found = c;
        });
    return found;
}

bool ClientRig::Tap(const std::string& operation) {
    // The cast gives nullptr both for no control and for one that is not a button, so either makes
    // Tap return false.
    auto* button = dynamic_cast<engine::ui::Button*>(Control(operation));
    if (!button) return false;
    button->Press();
    return true;
}

bool ClientRig::Type(const std::string& operation, const std::string& text) {
    auto* input = dynamic_cast<engine::ui::InputField*>(Control(operation));
    if (!input) return false;
    input->SetText(text);
    return true;
}

OddServer::OddServer() {
    server_.set_tcp_nodelay(true);
    server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        Reply r;
        {
            // The handler runs on the server's threads. The reply is copied inside this block and
            // the lock released before the delay, so Answer and LastFields are not held up by a
            // slow reply.
            std::lock_guard<std::mutex> lock(mutex_);
            r = reply_;
            last_.clear();
            for (const auto& [k, v] : req.params) last_[k] = v;
        }
        // Counted before the delay and after the fields are stored, so a request still waiting for
        // its answer is already included.
        ++requests_;
        if (r.delaySeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(r.delaySeconds));
        res.status = r.status;
        res.set_content(r.body, "application/json");
    });
    // Bound here rather than on the thread, so the port is known when the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits until the server accepts requests, for about one second at most (500 times 2 ms).
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

OddServer::~OddServer() {
    // Stopping first makes listen_after_bind return; the join would otherwise wait for ever.
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

// Holds for requests that arrive from now on; one already in its delay keeps the reply it copied.
void OddServer::Answer(const Reply& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = reply;
}

Fields OddServer::LastFields() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env, const std::string& input,
                         double timeoutSeconds) {
    engine::ChildProcess child;
    engine::ChildProcess::Options o;
    o.program = program;
    o.arguments = args;
    o.environment = env;
    o.standardInput = input;
    ProgramResult r;
    std::string error;
    bool ended = child.RunToExit(o, timeoutSeconds, error);
    r.out = child.Output();
    // The launcher's own message follows the program's error output, so a program that could not
    // be started still leaves a reason here.
    r.err = child.ErrorOutput() + error;
    // -1 marks a run that did not come to its end, so the child's exit code is read only after it
    // has exited.
    r.exitCode = ended ? child.ExitCode() : -1;
    return r;
}

// Gives an empty string for a null object and for one without a Text, the same as for a Text that
// is empty.
std::string TextOf(engine::SceneObject* object) {
    if (!object) return "";
    auto* t = object->GetComponent<engine::ui::Text>();
    return t ? t->text : "";
}

}  // namespace accounttest
