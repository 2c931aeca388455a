/*
 * Folds engine::ChildProcess into plain return values: one blocking run whose status and output
 * come back together, and a background service that is started, signalled and waited for. Both
 * report their end through one shared mapping to a single int.
 */
#include "support/ProcessRunner.h"

#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

int StatusOf(const engine::ChildProcess& child) {
    if (child.TermSignal() != 0) return -child.TermSignal();
    return child.ExitCode();
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                         const std::string& input, double timeoutSeconds) {
    engine::ChildProcess child;
    engine::ChildProcess::Options o;
    o.program = program;
    o.arguments = args;
    o.environment = env;
    o.standardInput = input;
    ProgramResult result;
    std::string error;
    if (!child.RunToExit(o, timeoutSeconds, error)) {
        // err holds the runner's own message here, and exitCode keeps its default of -1.
        result.err = error;
        return result;
    }
    result.exitCode = StatusOf(child);
    result.out = child.Output();
    result.err = child.ErrorOutput();
    return result;
}

bool Service::Start(const std::string& program, const std::vector<std::string>& args, const std::string& logFile) {
    engine::ChildProcess::Options o;
    o.program = program;
    o.arguments = args;
    o.outputFile = logFile;
    std::string error;
    return child_.Start(o, error);
}

int Service::Wait(double timeoutSeconds) {
    if (child_.WaitForExit(timeoutSeconds)) return StatusOf(child_);
    child_.Kill();
    // Cannot be mistaken for StatusOf's result for a signal, since signal numbers are far smaller.
    return -1000;
}

std::string ReadFile(const std::string& path) {
    // A file that fails to open yields no characters, so the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
