#pragma once
// Real child processes for the tests: run a program to its end with a given
// standard input and extra environment, or start one in the background and
// kill it. posix_spawn, no shell.
#include <sys/types.h>

#include <string>
#include <vector>

namespace backendtest {

struct ChildResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // Runs to the end; output and error are collected through files in dir.
    static ChildResult Run(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv, const std::string& input,
                           const std::string& dir);

    ChildProcess() = default;
    ~ChildProcess();
    // Starts in the background; output and error go to logFile.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& logFile);
    void Kill(int signal);
    // Waits for the end; the exit code, or -signal when killed.
    int Wait();
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Reads a whole file; empty when absent.
std::string ReadFile(const std::string& path);

}  // namespace backendtest
