#pragma once
// Real programs for whole-system tests: a child with its standard error kept
// for the test to read, and the port a server printed.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ChildProcess.h"

namespace e2etest {

class Child {
public:
    explicit Child(std::vector<std::string> args) {
        engine::ChildProcess::Options o;
        o.program = args.front();
        o.arguments.assign(args.begin() + 1, args.end());
        std::string error;
        started_ = child_.Start(o, error);
        if (!started_) stderrText = error;
    }
    // Reads standard error until the text shows up or the time is up.
    bool WaitForText(const std::string& text, double seconds) {
        bool found = child_.WaitForOutput(text, seconds);
        stderrText = child_.ErrorOutput();
        return found && stderrText.find(text) != std::string::npos;
    }
    // Waits for the exit: the exit status, 128 + the signal that ended it,
    // or -1 when it did not end in time.
    int Wait(double seconds) {
        bool exited = child_.WaitForExit(seconds);
        stderrText = child_.ErrorOutput();
        stdoutText = child_.Output();
        if (!exited) return -1;
        return child_.TermSignal() ? 128 + child_.TermSignal() : child_.ExitCode();
    }
    // Drains its output without waiting (call it now and then).
    void Poll() {
        child_.Poll();
        stderrText = child_.ErrorOutput();
    }
    void Signal(int sig) { child_.Signal(sig); }
    void Kill() { child_.Kill(); }
    bool Started() const { return started_; }
    std::string stderrText;
    std::string stdoutText;  // after Wait

private:
    engine::ChildProcess child_;
    bool started_ = false;
};

inline int PortOf(const std::string& log) {
    auto at = log.find("Listening on 127.0.0.1:");
    if (at == std::string::npos) return 0;
    return std::atoi(log.c_str() + at + 23);
}

}  // namespace e2etest
