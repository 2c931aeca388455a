/*
 * Starts real /bin/sh children through ChildProcess and checks the captured output, exit code,
 * ending signal and error text. A child is driven in one of two ways: Start followed by repeated
 * Poll calls until Exited, which PollUntilExit wraps, or the blocking calls such as RunToExit and
 * WaitForExit. Shell builds the options for a script, and a test then adds input, environment, an
 * output bound or a log file before starting.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "engine/ChildProcess.h"

using engine::ChildProcess;

namespace {

// Polls like the main loop does, until the child exits or the bound passes.
bool PollUntilExit(ChildProcess& child, double seconds = 10) {
    // A steady clock keeps the bound correct when the system time is changed during a run.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        child.Poll();
        if (child.Exited()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The script is one argument after -c, so its quotes, variables and redirections are interpreted
// by the child shell.
ChildProcess::Options Shell(const std::string& script) {
    ChildProcess::Options o;
    o.program = "/bin/sh";
    o.arguments = {"-c", script};
    return o;
}

}  // namespace

TEST(ChildProcess, PassesInputEnvironmentAndCollectsBothOutputs) {
    ChildProcess child;
    // cat copies input until end of file, so printf is reached only once the parent has closed its
    // end of the input pipe.
    ChildProcess::Options o = Shell("cat; printf \"|$REQUEST_METHOD|$CONTENT_LENGTH\"; echo oops >&2; exit 3");
    o.standardInput = "a=x%2Cy&b=";
    o.environment = {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "10"}};
    std::string error;
    ASSERT_TRUE(child.Start(o, error)) << error;
    ASSERT_TRUE(PollUntilExit(child));
    // The ten input bytes come back undecoded, followed by the two variables set through the
    // environment option.
    EXPECT_EQ(child.Output(), "a=x%2Cy&b=|POST|10");
    EXPECT_EQ(child.ErrorOutput(), "oops\n");
    EXPECT_EQ(child.ExitCode(), 3);
}

TEST(ChildProcess, AMissingProgramFailsToStartWithTheSystemsMessage) {
    ChildProcess child;
    ChildProcess::Options o;
    o.program = "/nonexistent/php-cgi";
    std::string error;
    // A program that can't be run has to be reported by Start itself, not later as an exit code.
    EXPECT_FALSE(child.Start(o, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(ChildProcess, ALargeReplyIsDrainedWhileTheChildRunsAndBounded) {
    ChildProcess child;
    // 3 MB on stdout: more than a pipe holds, so the child only ends if we drain.
    ChildProcess::Options o = Shell("head -c 3000000 /dev/zero | tr '\\0' x");
    // Only 1,000,000 of the 3,000,000 bytes are kept, yet the rest must still be read and dropped,
    // or the child would block on a full pipe.
    o.maxOutputBytes = 1000000;
    std::string error;
    ASSERT_TRUE(child.Start(o, error)) << error;
    ASSERT_TRUE(PollUntilExit(child));
    EXPECT_EQ(child.Output().size(), 1000000u);
    EXPECT_TRUE(child.outputTruncated);
}

TEST(ChildProcess, AChildThatNeverEndsIsKilled) {
    ChildProcess child;
    std::string error;
    // exec puts sleep in the shell's place, so Kill hits the sleeping process itself and leaves no
    // grandchild behind.
    ASSERT_TRUE(child.Start(Shell("exec sleep 30"), error)) << error;
    child.Poll();
    EXPECT_TRUE(child.Running());
    EXPECT_TRUE(child.Kill());
    EXPECT_TRUE(child.Exited());
    // A child ended by a signal has no exit code of its own and reads as -1.
    EXPECT_EQ(child.ExitCode(), -1);
}

TEST(ChildProcess, AChildThatIgnoresItsInputStillReportsItsOutput) {
    ChildProcess child;
    ChildProcess::Options o = Shell("exec echo done");
    o.standardInput = std::string(200000, 'z');  // more than the pipe takes at once
    std::string error;
    child.Start(o, error);  // may or may not see the closed pipe yet
    ASSERT_TRUE(PollUntilExit(child));
    EXPECT_EQ(child.Output(), "done\n");
}

TEST(ChildProcess, TheChildHoldsNoDescriptorOfTheParentBeyondItsThreePipes) {
    // Descriptors without close-on-exec, as a library might leave them.
    int leaked[2];
    ASSERT_EQ(pipe(leaked), 0);
    ChildProcess child;
    std::string check;
    // $$ is the shell's own process id. For descriptor 5 the script gets "test -e /proc/$$/fd/5 &&
    // echo held 5;", so a line is printed only if the child has that number open.
    for (int fd : leaked) check += "test -e /proc/$$/fd/" + std::to_string(fd) + " && echo held " + std::to_string(fd) + ";";
    ChildProcess::Options o = Shell(check + "ls /proc/$$/fd | wc -l");
    std::string error;
    ASSERT_TRUE(child.Start(o, error)) << error;
    ASSERT_TRUE(PollUntilExit(child));
    // Closed only after the run, because the descriptors must be open in the parent when the child
    // starts.
    close(leaked[0]);
    close(leaked[1]);
    EXPECT_EQ(child.Output().find("held"), std::string::npos) << child.Output();
}

// The blocking calls tools and tests use: a whole run, a run killed at its
// time-out, a text awaited, a signal and the status it leaves, and a service
// whose output goes to a log file.
TEST(ChildProcess, BlockingRunsSignalsAndLogFiles) {
    ChildProcess quick;
    std::string error;
    ASSERT_TRUE(quick.RunToExit(Shell("printf done; exit 4"), 10, error)) << error;
    EXPECT_EQ(quick.ExitCode(), 4);
    EXPECT_EQ(quick.TermSignal(), 0);
    EXPECT_EQ(quick.Output(), "done");

    ChildProcess slow;
    EXPECT_FALSE(slow.RunToExit(Shell("exec sleep 30"), 0.2, error));
    EXPECT_NE(error.find("did not end within"), std::string::npos) << error;
    EXPECT_TRUE(slow.Exited()) << "killed, not left running";

    ChildProcess service;
    // The text goes to standard error, so WaitForOutput has to look there as well as at standard
    // output.
    ASSERT_TRUE(service.Start(Shell("echo ready >&2; exec sleep 30"), error)) << error;
    EXPECT_TRUE(service.WaitForOutput("ready", 10));
    // Running out of time here leaves the child alive, unlike RunToExit, so the signal below still
    // has a target.
    EXPECT_FALSE(service.WaitForOutput("never printed", 0.1));
    EXPECT_TRUE(service.Signal(SIGTERM));
    ASSERT_TRUE(service.WaitForExit(10));
    EXPECT_EQ(service.TermSignal(), SIGTERM);
    EXPECT_FALSE(service.Signal(SIGTERM)) << "no child to signal once it ended";

    std::string log = "/tmp/hokm-child-log-" + std::to_string(getpid());
    ChildProcess::Options o = Shell("echo out; echo err >&2");
    o.outputFile = log;
    ChildProcess logged;
    ASSERT_TRUE(logged.RunToExit(o, 10, error)) << error;
    EXPECT_EQ(logged.Output(), "");
    std::FILE* f = std::fopen(log.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buffer[64] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    std::remove(log.c_str());
    // Both streams share the one file, in the order the script wrote them.
    EXPECT_EQ(std::string(buffer, n), "out\nerr\n");
}
