#pragma once
// Several game server processes sharing one port (SO_REUSEPORT): the kernel
// spreads new connections over them, and each runs its own matchmaking.
// ProcessGroup starts the processes from one launcher, restarts one that
// ends without being asked to, and stops them all together.
//
// Lifetime: owned by the launcher's main. Not thread-safe; the launcher's
// signal handler only sets a flag that its loop reads.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace server {

class ProcessGroup {
public:
    // argumentsFor(i) gives the full argument list of process i (program first).
    explicit ProcessGroup(std::vector<std::vector<std::string>> arguments) : arguments_(std::move(arguments)) {}
    ~ProcessGroup();
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;

    // Starts every process; false with the system's message when one fails.
    bool Start(std::string& error);
    // Reaps ended processes and starts again one that ended on its own
    // (at most once a second each). Call it a few times a second.
    void Supervise(double now);
    // Sends the signal to every process and waits up to `seconds` for them to
    // end, then kills what is left. Returns 0 when all exited with status 0.
    int Stop(int signal, double seconds);
    // The two halves of Stop: Signal passes a signal on to every running
    // process (a second SIGTERM ends their drain wait); Wait waits up to
    // `seconds` for all to end, calling tick() every few milliseconds, then
    // kills what is left. Wait returns as Stop does.
    void Signal(int signal);
    int Wait(double seconds, const std::function<void()>& tick = {});
    size_t Running() const;
    int restarts = 0;

private:
    struct Member {
        pid_t pid = -1;
        double startedAt = 0;
    };
    bool StartOne(size_t index, double now, std::string& error);

    std::vector<std::vector<std::string>> arguments_;
    std::vector<Member> members_;
};

}  // namespace server
