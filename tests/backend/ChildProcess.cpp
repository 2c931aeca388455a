/*
 * Starts other programs with posix_spawn, either to completion or in the background. Run passes
 * input and collects output through files in the given directory, then returns the decoded exit
 * status. Start sends all output to a log and keeps the process id, which Kill signals and Wait
 * clears after reaping; the destructor uses both on a child still held.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace backendtest {

namespace {

// The pointers refer to the strings' own storage, so the vector must outlive them unchanged. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& items) {
    std::vector<char*> p;
    for (std::string& s : items) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// A normal exit gives its code, and death by a signal gives the negated number, such as -9 for
// SIGKILL.
int Decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
}

}  // namespace

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ChildResult ChildProcess::Run(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& extraEnv, const std::string& input,
                              const std::string& dir) {
    ChildResult result;
    // The names are fixed, so runs that overlap need separate directories.
    std::string inPath = dir + "/child.in", outPath = dir + "/child.out", errPath = dir + "/child.err";
    // The temporary stream is closed when this statement ends, so the input is on disk before the
    // child opens it.
    std::ofstream(inPath, std::ios::binary) << input;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> a = Pointers(argv), e = Pointers(env);
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = Decode(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        Kill(SIGKILL);
        Wait();
    }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& logFile) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Actions run in the order added, so descriptor 1 is already the log when 2 is made a copy of
    // it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> a = Pointers(argv);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Keeps Kill, Wait and the destructor from acting on a child that never started.
    if (rc != 0) pid_ = -1;
    return rc == 0;
}

void ChildProcess::Kill(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the id may be given to another process, so it must not be signalled again.
    pid_ = -1;
    return Decode(status);
}

}  // namespace backendtest
