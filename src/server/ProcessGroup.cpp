/*
 * Keeps one child process per argument list, each in the slot of members_ with the same index.
 * Start fills the slots, Supervise reaps ended children and refills their slots, and at shutdown
 * Signal tells the children to end while Wait reaps them. A pid of -1 marks an empty slot.
 */
#include "server/ProcessGroup.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "engine/Log.h"

extern char** environ;

namespace server {

ProcessGroup::~ProcessGroup() { Stop(SIGKILL, 1.0); }

bool ProcessGroup::StartOne(size_t index, double now, std::string& error) {
    // A copy, because the argument vector needs writable char pointers; it has to outlive the
    // spawn call, which reads them.
    std::vector<std::string> args = arguments_[index];
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // stdin, stdout and stderr only
    // A process group of its own: a terminal's Ctrl-C reaches the launcher
    // alone, which passes it on once (see ServerDrain).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group numbered by its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno, and takes argv[0] as a path
    // without searching PATH.
    int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = std::strerror(rc);
        return false;
    }
    members_[index] = Member{pid, now};
    return true;
}

bool ProcessGroup::Start(std::string& error) {
    members_.assign(arguments_.size(), Member{});
    for (size_t i = 0; i < arguments_.size(); ++i) {
        if (!StartOne(i, 0, error)) {
            Stop(SIGTERM, 2.0);
            return false;
        }
    }
    return true;
}

void ProcessGroup::Supervise(double now) {
    for (size_t i = 0; i < members_.size(); ++i) {
        Member& m = members_[i];
        if (m.pid > 0) {
            int status = 0;
            // WNOHANG gives 0 while the child still runs, so a live member is left alone without
            // blocking the launcher.
            if (waitpid(m.pid, &status, WNOHANG) != m.pid) continue;
            engine::Log::Error("[Server] Process " + std::to_string(i) + " (pid " + std::to_string(m.pid) + ") ended " +
                               (WIFEXITED(status) ? "with status " + std::to_string(WEXITSTATUS(status))
                                                  : "by signal " + std::to_string(WTERMSIG(status))) +
                               "; starting it again");
            // Emptied before the delay check, so later calls go straight to that check: a process
            // started at 10.0 and reaped at 10.4 is started again by the first call at 11.0 or
            // later.
            m.pid = -1;
        }
        // A process that keeps failing at start is not restarted in a loop.
        if (now - m.startedAt < 1.0) continue;
        std::string error;
        if (StartOne(i, now, error)) {
            ++restarts;
        } else {
            // A failed try counts as a start, so the next one waits a second too.
            m.startedAt = now;
            engine::Log::Error("[Server] Cannot start process " + std::to_string(i) + ": " + error);
        }
    }
}

size_t ProcessGroup::Running() const {
    size_t n = 0;
    for (const Member& m : members_) n += m.pid > 0 ? 1 : 0;
    return n;
}

int ProcessGroup::Stop(int signal, double seconds) {
    Signal(signal);
    return Wait(seconds);
}

void ProcessGroup::Signal(int signal) {
    // The pid check does more than skip empty slots: kill with pid -1 would signal every process
    // the launcher is permitted to signal.
    for (const Member& m : members_)
        if (m.pid > 0) kill(m.pid, signal);
}

int ProcessGroup::Wait(double seconds, const std::function<void()>& tick) {
    int result = 0;
    // One deadline for the whole group: time spent on the first member is gone for the next.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (Member& m : members_) {
        while (m.pid > 0) {
            int status = 0;
            pid_t r = waitpid(m.pid, &status, WNOHANG);
            // ECHILD means there is no such child left to reap; the slot is emptied without
            // counting as a failure.
            if (r == m.pid || (r < 0 && errno == ECHILD)) {
                if (r == m.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) result = 1;
                m.pid = -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= end) {
                // SIGKILL cannot be caught, so the blocking waitpid only collects the exit and
                // leaves no zombie.
                kill(m.pid, SIGKILL);
                waitpid(m.pid, nullptr, 0);
                m.pid = -1;
                result = 1;
                break;
            }
            if (tick) tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return result;
}

}  // namespace server
