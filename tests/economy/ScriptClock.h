#pragma once
// When a test may move its manual clock on while the economy service runs
// real interpreter processes. The service's time-out counts the manual
// clock, but the interpreters run in real time: a clock moved on every frame
// passes the whole time-out in well under a second of real time, and on a
// loaded machine an interpreter that would have answered is killed instead.
// So the clock waits while an interpreter runs, unless that interpreter was
// made to hang and has said so.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/MatchEconomyService.h"

namespace economytest {

// A shell line ending a fake interpreter that never answers: it writes its
// process id to `hanging`, then sleeps.
inline std::string HangLine(const std::filesystem::path& hanging) {
    return "echo $$ > \"" + hanging.string() + "\"; exec sleep 60";
}

// True when no interpreter runs (a retry delay, or nothing under way), or
// when one written by HangLine to `hanging` (empty: none) is alive: only then
// may the time-out come.
inline bool ScriptClockMayRun(const server::MatchEconomyService& service, const std::filesystem::path& hanging = {}) {
    if (service.RunningScripts() == 0) return true;
    if (hanging.empty()) return false;
    std::ifstream f(hanging);
    int pid = 0;
    return f >> pid && pid > 0 && ::kill(pid, 0) == 0;
}

}  // namespace economytest
