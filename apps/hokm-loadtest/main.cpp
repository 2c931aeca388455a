// hokm-loadtest: many headless clients against one game server. Each client
// connects, joins matchmaking, reports loaded and plays legal cards after a
// think time; a share may let their time run out or leave mid-match on
// purpose. Every client checks that it never receives a hidden card of another
// seat (and, with --check-tokens, no session token). Progress is printed while
// it runs; with --server-pid the server's CPU and memory are reported too.
//
// Exit status 0 only when every match a client joined finished (or the client
// left it on purpose) and every check held. With --measure-seconds the run
// stops after that long in full matches and reports figures instead.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/Settings.h"
#include "net/LatencyHistogram.h"
#include "net/Transport.h"
#include "protocol/HeadlessBot.h"

namespace {

using protocol::HeadlessBot;

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct ProcessSample {
    double cpuSeconds = 0;  // user + system
    double rssKb = 0;
    bool ok = false;
};

ProcessSample SampleProcess(long pid) {
    ProcessSample s;
    if (pid <= 0) return s;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = content.rfind(')');
    if (close == std::string::npos) return s;
    std::istringstream fields(content.substr(close + 2));
    std::vector<std::string> f;
    std::string item;
    while (fields >> item) f.push_back(item);
    if (f.size() < 13) return s;
    double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    s.cpuSeconds = (std::stod(f[11]) + std::stod(f[12])) / ticks;  // utime, stime
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) s.rssKb = std::stod(line.substr(6));
    }
    s.ok = true;
    return s;
}

void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Slot i gets a property when the running share crosses a whole number, so
// the chosen slots spread evenly over the clients.
bool Chosen(int index, double share) {
    return std::floor((index + 1) * share) > std::floor(index * share);
}

struct Slot {
    std::unique_ptr<HeadlessBot> bot;
    int matchesDone = 0;
    bool done = false;
    bool leaver = false;
    bool timeouter = false;
};

struct Options {
    std::string host;
    int port = 0;
    int clients = 0;
    int matches = 1;
    double thinkSeconds = 0.5;
    double loadSeconds = 0.2;
    double thinkJitterSeconds = 0;
    double timeoutShare = 0;
    double leaveShare = 0;
    int leaveAfterTricks = 3;
    bool checkTokens = false;
    bool narrate = false;
    double measureSeconds = 0;
    double warmupSeconds = 20;
    double timeLimit = 600;
    int connectPerFrame = 50;
    long serverPid = 0;
    double frameRate = 200;
    int threads = 1;
    std::vector<std::string> tokens;  // real session tokens, one per client
};

// Session tokens of real accounts, one per line (a file, not the command
// line, so they never show in the process list).
bool ReadTokens(const std::string& path, std::vector<std::string>& tokens, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = "cannot read tokens file '" + path + "'";
        return false;
    }
    std::string line;
    while (std::getline(f, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) tokens.push_back(line);
    }
    return true;
}

void Define(engine::Settings& s) {
    s.DefineString("server", "127.0.0.1", "game server host");
    s.DefineInt("port", 7777, "game server port");
    s.DefineInt("clients", 4, "headless clients");
    s.DefineInt("matches", 1, "matches each client plays, one connection each");
    s.DefineInt("think_ms", 500, "think time before each card and the trump choice");
    s.DefineInt("think_jitter_ms", 0, "each think time is shorter by a random part of this (desynchronizes rooms)");
    s.DefineInt("load_ms", 200, "time from match found to the loaded report");
    s.DefineDouble("timeout_share", 0.0, "share of clients that never play (the server plays for them)");
    s.DefineDouble("leave_share", 0.0, "share of clients that disconnect in the middle of their match");
    s.DefineInt("leave_after_tricks", 3, "tricks a leaving client stays for");
    s.DefineBool("check_tokens", false, "keep every client's traffic and look for session tokens in it");
    s.DefineBool("narrate", false, "print the first client's match as it goes");
    s.DefineDouble("measure_seconds", 0.0, "stop after this long with every client in a match and report figures");
    s.DefineDouble("warmup_seconds", 20.0, "with measure_seconds: wait this long after every client is in a match "
                   "(the deal and the trump choice) before measuring");
    s.DefineDouble("time_limit", 600.0, "give up (and fail) after this many seconds");
    s.DefineInt("connect_per_frame", 50, "new connections opened per frame while ramping up");
    s.DefineInt("server_pid", 0, "the server's process id, for its CPU and memory figures");
    s.DefineInt("frame_rate", 200, "client main loop frames per second");
    s.DefineInt("threads", 1, "client threads, each with its own share of the clients and its own main loop");
    s.DefineString("tokens_file", "", "session tokens of real accounts, one per line, used by the clients in order "
                   "(the server then charges their entry fees)");
}

Options Read(const engine::Settings& s) {
    Options o;
    o.host = s.GetString("server");
    o.port = static_cast<int>(s.GetInt("port"));
    o.clients = static_cast<int>(std::max<int64_t>(1, s.GetInt("clients")));
    o.matches = static_cast<int>(std::max<int64_t>(1, s.GetInt("matches")));
    o.thinkSeconds = static_cast<double>(s.GetInt("think_ms")) / 1000.0;
    o.loadSeconds = static_cast<double>(s.GetInt("load_ms")) / 1000.0;
    o.thinkJitterSeconds = static_cast<double>(s.GetInt("think_jitter_ms")) / 1000.0;
    o.timeoutShare = std::clamp(s.GetDouble("timeout_share"), 0.0, 1.0);
    o.leaveShare = std::clamp(s.GetDouble("leave_share"), 0.0, 1.0);
    o.leaveAfterTricks = static_cast<int>(s.GetInt("leave_after_tricks"));
    o.checkTokens = s.GetBool("check_tokens");
    o.narrate = s.GetBool("narrate");
    o.measureSeconds = s.GetDouble("measure_seconds");
    o.warmupSeconds = s.GetDouble("warmup_seconds");
    o.timeLimit = s.GetDouble("time_limit");
    o.connectPerFrame = static_cast<int>(std::max<int64_t>(1, s.GetInt("connect_per_frame")));
    o.serverPid = static_cast<long>(s.GetInt("server_pid"));
    o.frameRate = static_cast<double>(s.GetInt("frame_rate"));
    o.threads = static_cast<int>(std::max<int64_t>(1, s.GetInt("threads")));
    return o;
}

// What the client threads share with the coordinating main thread.
struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<int> measureGeneration{0};  // bumped when the measurement window opens
    std::atomic<int> started{0}, inMatch{0}, finished{0}, left{0}, failed{0}, violations{0}, done{0};
};

// One thread's share of the clients, on its own main loop and transport.
class ClientGroup {
public:
    ClientGroup(const Options& o, Shared& shared, int first, int count)
        : o_(o), shared_(shared), first_(first), loop_(clock_) {
        transport_.Attach(loop_);
        slots_.resize(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            int i = first + k;
            slots_[k].leaver = Chosen(i, o.leaveShare);
            slots_[k].timeouter = !slots_[k].leaver && Chosen(i, o.timeoutShare);
        }
    }

    void Run() {
        loop_.AddHandler(engine::FramePhase::LateUpdate, [this] { Step(); });
        transport_.RunFrames(loop_, o_.frameRate, [this] { return !shared_.stop.load() && g_stop == 0; });
        slots_.clear();
    }

    net::LatencyHistogram latency;

private:
    void StartBot(int k) {
        Slot& slot = slots_[k];
        int i = first_ + k;
        protocol::HeadlessBotOptions b;
        b.username = "Load " + std::to_string(i);
        b.selectedCharacter = 1 + i % 6;
        b.userId = i + 1;
        if (static_cast<size_t>(i) < o_.tokens.size()) {
            b.token = o_.tokens[static_cast<size_t>(i)];
            b.tokenMarker = b.token;  // its own token must never come back either
        } else {
            b.token = "loadtest-token-" + std::to_string(i) + "-" + std::to_string(slot.matchesDone);
            b.tokenMarker = "loadtest-token-";
        }
        b.thinkSeconds = o_.thinkSeconds;
        b.thinkJitterSeconds = o_.thinkJitterSeconds;
        b.loadSeconds = o_.loadSeconds;
        b.letTimeRunOut = slot.timeouter;
        b.disconnectAfterTricks = slot.leaver ? o_.leaveAfterTricks : -1;
        b.captureTraffic = o_.checkTokens;
        b.timerLatency = &latency;
        // Several threads: the process-wide match record would be written from all of them.
        b.recordGameplayLoadData = o_.threads == 1;
        if (o_.narrate && i == 0) b.narrate = [](const std::string& line) { std::printf("  [client 0] %s\n", line.c_str()); };
        slot.bot = std::make_unique<HeadlessBot>(loop_, transport_, b);
        std::string error;
        if (!slot.bot->Start(o_.host, o_.port, error)) std::fprintf(stderr, "client %d: %s\n", i, error.c_str());
        if (slot.matchesDone == 0) ++shared_.started;
    }

    // Collects what a finished bot saw, then starts its next match or ends it.
    void Harvest(int k) {
        Slot& slot = slots_[k];
        HeadlessBot& bot = *slot.bot;
        for (const auto& v : bot.violations) {
            if (++shared_.violations <= 10) std::fprintf(stderr, "client %d: %s\n", first_ + k, v.c_str());
        }
        if (bot.stage == HeadlessBot::Stage::Finished) ++shared_.finished;
        if (bot.stage == HeadlessBot::Stage::Left) ++shared_.left;
        bool failed = bot.stage == HeadlessBot::Stage::Failed;
        if (failed && ++shared_.failed <= 10) {
            std::fprintf(stderr, "client %d: lost the server before its match ended\n", first_ + k);
        }
        ++slot.matchesDone;
        slot.bot.reset();
        // A client that left on purpose or lost the server plays no more.
        slot.done = slot.matchesDone >= o_.matches || slot.leaver || failed;
        if (slot.done) ++shared_.done;
        else pendingRestarts_.push_back(k);
    }

    void Step() {
        int count = static_cast<int>(slots_.size());
        // Ramp up: a few new connections per frame.
        for (int n = 0; n < o_.connectPerFrame && nextToStart_ < count; ++n) StartBot(nextToStart_++);
        for (int n = 0; n < o_.connectPerFrame && !pendingRestarts_.empty(); ++n) {
            StartBot(pendingRestarts_.back());
            pendingRestarts_.pop_back();
        }
        int generation = shared_.measureGeneration.load();
        if (generation != seenGeneration_) {
            seenGeneration_ = generation;
            latency.Clear();
        }
        if (loop_.Time().frameCount % 10 == 0) Scan();
    }

    void Scan() {
        int inMatch = 0;
        for (size_t k = 0; k < slots_.size(); ++k) {
            Slot& slot = slots_[k];
            if (slot.done || !slot.bot) continue;
            auto stage = slot.bot->stage;
            if (stage == HeadlessBot::Stage::Finished || stage == HeadlessBot::Stage::Left ||
                stage == HeadlessBot::Stage::Failed) {
                Harvest(static_cast<int>(k));
            } else if (stage == HeadlessBot::Stage::InMatch) {
                ++inMatch;
            }
        }
        shared_.inMatch += inMatch - reportedInMatch_;
        reportedInMatch_ = inMatch;
    }

    const Options& o_;
    Shared& shared_;
    int first_;
    engine::RealClock clock_;
    engine::MainLoop loop_;
    net::Transport transport_;
    std::vector<Slot> slots_;
    std::vector<int> pendingRestarts_;
    int nextToStart_ = 0;
    int reportedInMatch_ = 0;
    int seenGeneration_ = 0;
};

class LoadTest {
public:
    explicit LoadTest(const Options& o) : o_(o) { baseline_ = SampleProcess(o.serverPid); }

    int Run() {
        int threads = std::max(1, std::min(o_.threads, o_.clients));
        for (int t = 0; t < threads; ++t) {
            int first = o_.clients * t / threads;
            int last = o_.clients * (t + 1) / threads;
            groups_.push_back(std::make_unique<ClientGroup>(o_, shared_, first, last - first));
        }
        std::vector<std::thread> workers;
        for (auto& g : groups_) workers.emplace_back([&g] { g->Run(); });
        Coordinate();
        shared_.stop = true;
        for (auto& w : workers) w.join();
        for (auto& g : groups_) latency_.Merge(g->latency);
        return Report();
    }

private:
    void Coordinate() {
        engine::RealClock clock;
        double nextProgress = 2.0;
        while (g_stop == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            double now = clock.Now();
            if (now >= nextProgress) {
                nextProgress = now + 2.0;
                Progress(now);
            }
            if (shared_.done.load() == o_.clients) return;
            if (o_.measureSeconds > 0 && Measure(now)) return;
            if (now > o_.timeLimit) {
                std::fprintf(stderr, "time limit of %.0f s reached\n", o_.timeLimit);
                timedOut_ = true;
                return;
            }
        }
    }

    // Figures mode: the window opens a warm-up after every client is in a match.
    bool Measure(double now) {
        if (allInMatchAt_ < 0) {
            if (shared_.inMatch.load() < o_.clients) return false;
            allInMatchAt_ = now;
            std::printf("all %d clients in matches after %.1f s; measuring for %.0f s after %.0f s of warm-up\n",
                        o_.clients, now, o_.measureSeconds, o_.warmupSeconds);
        }
        if (measureStart_ < 0) {
            if (now - allInMatchAt_ < o_.warmupSeconds) return false;
            measureStart_ = now;
            ++shared_.measureGeneration;
            windowStart_ = SampleProcess(o_.serverPid);
            return false;
        }
        if (now - measureStart_ < o_.measureSeconds) return false;
        windowEnd_ = SampleProcess(o_.serverPid);
        measuredFor_ = now - measureStart_;
        return true;
    }

    void Progress(double now) {
        std::printf("[%6.1fs] started %d, in match %d, matches finished %d, left %d, failed %d, violations %d\n", now,
                    shared_.started.load(), shared_.inMatch.load(), shared_.finished.load(), shared_.left.load(),
                    shared_.failed.load(), shared_.violations.load());
        std::fflush(stdout);
    }

    int Report() {
        int violations = shared_.violations.load();
        int failed = shared_.failed.load();
        std::printf("matches finished %d, left on purpose %d, failed clients %d, violations %d\n",
                    shared_.finished.load(), shared_.left.load(), failed, violations);
        if (latency_.Count() > 0) {
            std::printf("TargetTurnTimer latency: p50 %.3f ms, p99 %.3f ms, max %.3f ms, mean %.3f ms, %llu samples\n",
                        latency_.Percentile(0.5), latency_.Percentile(0.99), latency_.MaxMs(), latency_.MeanMs(),
                        static_cast<unsigned long long>(latency_.Count()));
        }
        if (o_.measureSeconds > 0) {
            if (measuredFor_ <= 0) {
                std::printf("figures: the measurement window never completed\n");
                return 1;
            }
            if (windowEnd_.ok && windowStart_.ok) {
                double cpu = (windowEnd_.cpuSeconds - windowStart_.cpuSeconds) / measuredFor_ * 100.0;
                double perConnection = (windowEnd_.rssKb - baseline_.rssKb) * 1024.0 / o_.clients;
                std::printf("server: %d connections, %d rooms, CPU %.1f%% of one core, RSS %.1f MB "
                            "(%.1f MB at start), %.0f bytes per connection\n",
                            o_.clients, o_.clients / 4, cpu, windowEnd_.rssKb / 1024.0, baseline_.rssKb / 1024.0,
                            perConnection);
            }
            return violations == 0 && failed == 0 ? 0 : 1;
        }
        bool ok = !timedOut_ && g_stop == 0 && violations == 0 && failed == 0;
        return ok ? 0 : 1;
    }

    Options o_;
    Shared shared_;
    std::vector<std::unique_ptr<ClientGroup>> groups_;
    net::LatencyHistogram latency_;
    bool timedOut_ = false;
    double allInMatchAt_ = -1;
    double measureStart_ = -1;
    double measuredFor_ = 0;
    ProcessSample baseline_, windowStart_, windowEnd_;
};

}  // namespace

int main(int argc, char** argv) {
    engine::Settings settings;
    Define(settings);
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-loadtest"); status >= 0) return status;
    std::string error;
    // The clients' own log lines (one per waiting-room update) would drown the progress.
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    RaiseFileLimit();
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    Options options = Read(settings);
    if (!settings.GetString("tokens_file").empty() &&
        !ReadTokens(settings.GetString("tokens_file"), options.tokens, error)) {
        std::fprintf(stderr, "hokm-loadtest: %s\n", error.c_str());
        return 2;
    }
    LoadTest test(options);
    return test.Run();
}
