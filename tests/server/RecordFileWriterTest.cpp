// The records' writer thread: every file handed over is written whole, a
// failed write is counted, and the destructor writes what is still queued.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "server/RecordFileWriter.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RecordFileWriter, WritesEveryFileCountsFailuresAndDrainsOnDestruction) {
    fs::path dir = fs::path(::testing::TempDir()) / ("record-writer-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::LogCapture capture;
    {
        server::RecordFileWriter writer;
        for (int i = 0; i < 50; ++i) writer.Write((dir / (std::to_string(i) + ".json")).string(), std::string(1000 + i, 'x'));
        writer.Write((dir / "missing-folder" / "a.json").string(), "{}");
        writer.WaitIdle();
        EXPECT_EQ(writer.written, 50);
        EXPECT_EQ(writer.failed, 1);
        EXPECT_EQ(capture.Count("match record not written"), 1);
        for (int i = 0; i < 20; ++i) writer.Write((dir / ("late" + std::to_string(i) + ".json")).string(), "late");
    }  // the destructor writes the 20 still queued
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Read(dir / (std::to_string(i) + ".json")).size(), 1000u + i);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Read(dir / ("late" + std::to_string(i) + ".json")), "late");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 70u) << "no temporary file left";
    fs::remove_all(dir);
}

}  // namespace
