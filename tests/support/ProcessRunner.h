#pragma once
// Real programs in tests, on engine::ChildProcess: run one to its end with a
// given input and environment, or keep one running as a service that logs to a
// file and is stopped by a signal. Blocking calls with time-outs, for tests
// only. Include as "support/ProcessRunner.h".
#include <string>
#include <utility>
#include <vector>

#include "engine/ChildProcess.h"

namespace testsupport {

struct ProgramResult {
    int exitCode = -1;  // -signal when a signal ended it, -1 when it never ran
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs a program to its end (killed after timeoutSeconds). Environment
// entries replace this process's variables of the same name.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const Environment& env = {},
                         const std::string& input = "", double timeoutSeconds = 60);

// A program kept running in the background with its output in a log file.
class Service {
public:
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& logFile);
    bool Signal(int signal) { return child_.Signal(signal); }
    // Waits for the end: the exit code, -signal when a signal ended it, or
    // -1000 when it did not end in time (it is then killed).
    int Wait(double timeoutSeconds = 30);
    engine::ChildProcess& Child() { return child_; }

private:
    engine::ChildProcess child_;
};

// Reads a whole file; empty when it is absent.
std::string ReadFile(const std::string& path);

}  // namespace testsupport
