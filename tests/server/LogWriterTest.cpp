// The server's log output through a writer thread: a reader that keeps up gets
// every line in order; a reader that stops never holds up the caller, and
// what could not wait is dropped in whole lines and counted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/Log.h"
#include "server/LogWriter.h"

namespace {

// Reads what the pipe holds until `until` appears or about 5 s pass.
std::string ReadUntil(int fd, const std::string& until) {
    std::string text;
    for (int i = 0; i < 500 && text.find(until) == std::string::npos; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char buffer[65536];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

TEST(LogWriterTest, EveryLineArrivesInOrderWhenTheReaderKeepsUp) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        server::LogWriter writer(fds[1]);
        writer.Install();
        for (int frame = 0; frame < 50; ++frame) {
            for (int i = 0; i < 10; ++i) engine::Log::Info("line " + std::to_string(frame * 10 + i));
            writer.Flush();
        }
        writer.WriteLine("[Server] Stopping");
        writer.Flush();
        std::string text = ReadUntil(fds[0], "Stopping\n");
        size_t at = 0;
        for (int i = 0; i < 500; ++i) {
            std::string line = "info: line " + std::to_string(i) + "\n";
            size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << line;
            at = found + line.size();
        }
        EXPECT_EQ(writer.DroppedLines(), 0u);
    }
    close(fds[0]);
    close(fds[1]);
}

TEST(LogWriterTest, AStuckReaderNeitherBlocksTheCallerNorGetsHalfLines) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
    size_t dropped = 0;
    {
        server::LogWriter writer(fds[1], 64 * 1024);
        writer.Install();
        // Far more than the pipe and the pending bound hold; nobody reads.
        // Were a write to block, this loop would never end.
        const std::string padding(100, 'x');
        for (int frame = 0; frame < 2000; ++frame) {
            for (int i = 0; i < 20; ++i) engine::Log::Warning("flood " + std::to_string(frame) + " " + padding);
            writer.Flush();
        }
        dropped = writer.DroppedLines();
        EXPECT_GT(dropped, 30000u);
        // The reader comes back: what was kept arrives, then the count.
        engine::Log::Info("after");
        writer.Flush();
        std::string text = ReadUntil(fds[0], "info: after\n");
        EXPECT_NE(text.find("log lines dropped"), std::string::npos);
        // Lines are whole: every line is a complete flood line or a notice.
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            ASSERT_NE(end, std::string::npos);
            std::string line = text.substr(start, end - start);
            bool whole = (line.rfind("warning: flood ", 0) == 0 && line.size() > padding.size() &&
                          line.compare(line.size() - padding.size(), padding.size(), padding) == 0) ||
                         line.find("log lines dropped") != std::string::npos || line == "info: after";
            EXPECT_TRUE(whole) << line;
            start = end + 1;
        }
    }
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
