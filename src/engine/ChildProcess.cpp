/*
 * Runs one child per object: Start builds the pipes and spawns the program, Poll moves data and
 * notices the end, and the blocking calls are loops around Poll. The descriptors shared by these
 * methods are -1 whenever there is nothing to read, write or close. Once the child is reaped
 * exited_ is set, and from then on Poll, Kill and Signal leave the process number alone. That
 * number is kept after the exit, so an object cannot be started a second time.
 */
#include "engine/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine {

namespace {

// Writing to a pipe whose reader has gone must be an error, not a signal that
// ends the whole server.
void IgnoreSigpipeOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    struct sigaction current {};
    sigaction(SIGPIPE, nullptr, &current);
    // Only the default action is replaced; a handler the program has installed itself stays in
    // place.
    if (current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

std::string SystemMessage(int err) { return std::strerror(err); }

// With this flag a full or empty pipe gives EAGAIN instead of stopping the caller.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::vector<std::string> BuildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::map<std::string, std::string> added(extra.begin(), extra.end());
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        // Inherited entries that are about to be added again are left out, so an inherited MODE=a
        // and an extra MODE=b give the child MODE=b alone.
        if (!added.count(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into the strings of items, which must stay alive and unchanged until the spawn
// is done. The closing null marks the end of the list, as argv and envp require.
std::vector<char*> PointersOf(std::vector<std::string>& items) {
    std::vector<char*> out;
    for (std::string& s : items) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (Running()) Kill();
    CloseAll();
}

void ChildProcess::CloseAll() {
    for (int* fd : {&stdinFd_, &stdoutFd_, &stderrFd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

bool ChildProcess::Start(const Options& options, std::string& error) {
    IgnoreSigpipeOnce();
    if (pid_ > 0) {
        error = "child process already started";
        return false;
    }
    // With an output file these stay -1 and are stored as such, so Drain and CloseAll skip them.
    int in[2], out[2] = {-1, -1}, err[2] = {-1, -1};
    bool toFile = !options.outputFile.empty();
    // Close-on-exec keeps these ends out of programs started elsewhere in the process. The copies
    // made by dup2 for the child do not carry the flag.
    if (pipe2(in, O_CLOEXEC) != 0) {
        error = SystemMessage(errno);
        return false;
    }
    if (!toFile && pipe2(out, O_CLOEXEC) != 0) {
        error = SystemMessage(errno);
        close(in[0]), close(in[1]);
        return false;
    }
    if (!toFile && pipe2(err, O_CLOEXEC) != 0) {
        error = SystemMessage(errno);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (toFile) {
        posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // Error output shares the descriptor just opened as 1, so this must come after the open.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    }
    // The child gets fds 0 to 2 only: an inherited listening socket or client
    // connection would outlive this process in any job the child leaves behind.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::vector<std::string> args{options.program};
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env = BuildEnvironment(options.environment);
    std::vector<char*> argv = PointersOf(args);
    std::vector<char*> envp = PointersOf(env);

    pid_t pid = -1;
    // The program is used as a path, without a search through PATH. The call returns the error
    // number itself, so rc and not errno gives the message.
    int rc = posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copies of the child's ends. While it held a write end, reading
    // the output would never reach end of file.
    close(in[0]);
    if (!toFile) close(out[1]), close(err[1]);
    if (rc != 0) {
        error = SystemMessage(rc);
        close(in[1]);
        if (!toFile) close(out[0]), close(err[0]);
        return false;
    }
    pid_ = pid;
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    stderrFd_ = err[0];
    SetNonBlocking(stdinFd_);
    if (!toFile) SetNonBlocking(stdoutFd_), SetNonBlocking(stderrFd_);
    maxOutput_ = options.maxOutputBytes;
    pendingInput_ = options.standardInput;
    inputWritten_ = 0;

    // Short input usually fits in the pipe and is finished here; empty input closes stdin at once,
    // so the child reads end of file.
    WritePendingInput();
    if (!inputError.empty()) {
        error = inputError;
        return false;
    }
    return true;
}

void ChildProcess::WritePendingInput() {
    while (stdinFd_ >= 0 && inputWritten_ < pendingInput_.size()) {
        ssize_t n = write(stdinFd_, pendingInput_.data() + inputWritten_, pendingInput_.size() - inputWritten_);
        if (n > 0) {
            inputWritten_ += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest goes on a later poll
        inputError = SystemMessage(errno);
        break;
    }
    // Reached when everything is written or writing has failed, but not when the pipe is merely
    // full, since that returns above.
    if (stdinFd_ >= 0) {
        close(stdinFd_);
        stdinFd_ = -1;
    }
}

void ChildProcess::Drain(int& fd, std::string& into) {
    char buffer[16384];
    while (fd >= 0) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // Reading goes on past the bound, but only what fits is kept. With a bound of 10 and 8
            // bytes held, a read of 5 keeps 2, drops 3 and sets outputTruncated.
            size_t room = into.size() < maxOutput_ ? maxOutput_ - into.size() : 0;
            size_t keep = std::min(room, static_cast<size_t>(n));
            into.append(buffer, keep);
            if (keep < static_cast<size_t>(n)) outputTruncated = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        close(fd);  // end of file or a read error: nothing more will come
        fd = -1;
    }
}

void ChildProcess::Poll() {
    if (pid_ <= 0 || exited_) return;
    WritePendingInput();
    Drain(stdoutFd_, output_);
    Drain(stderrFd_, errorOutput_);
    int status = 0;
    // WNOHANG makes this return 0 while the child still runs.
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exited_ = true;
        // A child that exits with 3 gives code 3 and signal 0; one ended by SIGTERM gives code -1
        // and signal 15.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // Whatever the child wrote before it ended is still in the pipes.
        Drain(stdoutFd_, output_);
        Drain(stderrFd_, errorOutput_);
        // Closed even without end of file, because a process left behind by the child may still
        // hold the write ends.
        CloseAll();
    }
}

bool ChildProcess::Kill() {
    if (pid_ <= 0 || exited_) return false;
    bool ok = kill(pid_, SIGKILL) == 0;
    int status = 0;
    // Blocks until the child is gone, which SIGKILL cannot be made to ignore, and reaps it so that
    // no zombie remains. Output still in the pipes is dropped.
    if (waitpid(pid_, &status, 0) == pid_) {
        exited_ = true;
        exitCode_ = -1;
        termSignal_ = SIGKILL;
    }
    CloseAll();
    return ok;
}

bool ChildProcess::Signal(int signal) {
    // After reaping, the system may give the same number to another process, which must not
    // receive the signal.
    if (pid_ <= 0 || exited_) return false;
    return kill(pid_, signal) == 0;
}

bool ChildProcess::WaitForExit(double timeoutSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        // Polling comes before the time check, so a time-out of 0 still checks once.
        Poll();
        if (!Running() || std::chrono::steady_clock::now() >= end) return Exited();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool ChildProcess::WaitForOutput(const std::string& text, double timeoutSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        Poll();
        // Searches everything kept so far, so text that arrived before the call counts too. It is
        // tested before Running because the last Poll may bring both the text and the exit.
        if (output_.find(text) != std::string::npos || errorOutput_.find(text) != std::string::npos) return true;
        if (!Running() || std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool ChildProcess::RunToExit(const Options& options, double timeoutSeconds, std::string& error) {
    if (!Start(options, error)) return false;
    // True means only that the child ended; the caller has to look at ExitCode to learn whether it
    // succeeded.
    if (WaitForExit(timeoutSeconds)) return true;
    Kill();
    error = options.program + " did not end within " + std::to_string(timeoutSeconds) + " s";
    return false;
}

}  // namespace engine
