#pragma once
// A child process started directly (posix_spawn, no shell) with its standard
// input, output and error on pipes and no other descriptor of this process. Nothing blocks: Start writes what the
// stdin pipe takes at once, and Poll (call it once per frame) writes the rest,
// drains both output pipes while the child runs, so a large reply never stalls
// it, and notices its exit. Output beyond the configured bound is drained and
// dropped, and reported by outputTruncated. The destructor kills and reaps a
// child that is still running.
//
// Tools and tests (never the main loop) may also block: WaitForExit,
// WaitForOutput and RunToExit poll until the child ends, a text shows, or the
// time is up. A long-running service whose output nobody polls writes it to
// a log file instead (Options::outputFile), so a full pipe never stalls it.
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace engine {

class ChildProcess {
public:
    struct Options {
        std::string program;
        std::vector<std::string> arguments;
        // Added to (or replacing entries of) this process's own environment.
        std::vector<std::pair<std::string, std::string>> environment;
        std::string standardInput;  // written, then stdin is closed
        size_t maxOutputBytes = 4 * 1024 * 1024;  // per stream
        // When set, standard output and error are appended to this file
        // instead of coming through pipes (Output() stays empty).
        std::string outputFile;
    };

    // Starts the program and waits for its end; kills it at the time-out.
    // False with a message when it could not start or did not end in time.
    bool RunToExit(const Options& options, double timeoutSeconds, std::string& error);

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False with the system's message when the program cannot be started or
    // its input cannot be written.
    bool Start(const Options& options, std::string& error);
    // Moves data through the pipes and checks for the child's exit.
    void Poll();
    bool Running() const { return pid_ > 0 && !exited_; }
    bool Exited() const { return exited_; }
    int ExitCode() const { return exitCode_; }  // -1 when killed by a signal
    // Kills the child (SIGKILL) and reaps it; false when that failed.
    bool Kill();
    // Sends a signal (SIGTERM to ask a service to stop, ...); false when no child runs.
    bool Signal(int signal);
    // The signal that ended the child, 0 when it exited by itself.
    int TermSignal() const { return termSignal_; }

    // Blocking: polls until the child exits or the time is up; true when it exited.
    bool WaitForExit(double timeoutSeconds);
    // Blocking: polls until `text` shows in the output or the error output;
    // false when the child ended or the time ran out first.
    bool WaitForOutput(const std::string& text, double timeoutSeconds);

    const std::string& Output() const { return output_; }
    const std::string& ErrorOutput() const { return errorOutput_; }
    bool outputTruncated = false;
    // Set when writing the input failed after start (the child closed stdin early).
    std::string inputError;

private:
    void WritePendingInput();
    void Drain(int& fd, std::string& into);
    void CloseAll();

    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = 0;
    int termSignal_ = 0;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::string pendingInput_;
    size_t inputWritten_ = 0;
    size_t maxOutput_ = 0;
    std::string output_;
    std::string errorOutput_;
};

}  // namespace engine
