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

#include <csignal>
#include <cstdio>
#include <string>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "loadtest/LoadTest.h"
#include "loadtest/LoadTestOptions.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    engine::Settings settings;
    loadtest::DefineLoadTestSettings(settings);
    if (int status = engine::ParseProgramArguments(settings, argc, argv, "hokm-loadtest"); status >= 0) return status;
    // The clients' own log lines (one per waiting-room update) would drown the progress.
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    RaiseFileLimit();
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    loadtest::LoadTestOptions options = loadtest::ReadLoadTestOptions(settings);
    std::string error;
    if (!options.tokensFile.empty() && !loadtest::ReadTokens(options.tokensFile, options.tokens, error)) {
        std::fprintf(stderr, "hokm-loadtest: %s\n", error.c_str());
        return 2;
    }
    loadtest::LoadTest test(options, &g_stop);
    return test.Run();
}
