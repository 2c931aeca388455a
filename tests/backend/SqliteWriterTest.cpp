// The one writer of a SQLite store: transactions that overlap share one
// commit, a member that rolls back takes nothing of the others with it, a
// member is told "committed" only once its batch is, and a commit that fails
// fails every member of its batch.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "backend/SqliteConnection.h"
#include "backend/SqliteWriter.h"
#include "engine/Random.h"

namespace backendtest {
namespace {

using backend::SqliteConnection;
using backend::SqliteWriter;

// Three connections share one writer on a database file of their own. The first two play
// overlapping members of a batch, and the third only reads, so it sees the table as somebody
// outside the batch does.
class SqliteWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() / ("hokm-writer-" + engine::NewUuid4())).string();
        std::filesystem::create_directories(dir);
        std::string path = dir + "/w.db", error;
        writer = SqliteWriter::Open(path, "normal", 4 << 20, error);
        ASSERT_TRUE(writer) << error;
        for (auto& c : conns) {
            c.reset(SqliteConnection::Open(path, "normal", 4 << 20, writer.get(), false, error));
            ASSERT_TRUE(c) << error;
        }
        ASSERT_TRUE(conns[0]->Exec("CREATE TABLE parent (id INTEGER PRIMARY KEY)", error)) << error;
        // A deferred foreign key is checked at COMMIT, not at the insert. This lets a test make
        // every statement succeed and still have the commit fail.
        ASSERT_TRUE(conns[0]->Exec("CREATE TABLE t (v TEXT NOT NULL, pid INTEGER REFERENCES parent (id)"
                                   " DEFERRABLE INITIALLY DEFERRED)",
                                   error))
            << error;
    }
    void TearDown() override {
        // The connections were given the writer as a bare pointer, so they go before it, and the
        // folder goes once nobody has the file open.
        for (auto& c : conns) c.reset();
        writer.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The values of t, read outside any transaction: only what was committed.
    std::string Committed() {
        // The inner ORDER BY fixes the order of the joined values. group_concat gives one row even
        // for an empty table, which reads as "", so "?" stands for a failed query.
        backend::SqlResult r = conns[2]->Run("SELECT group_concat(v, ',') FROM (SELECT v FROM t ORDER BY v)", {});
        return r.ok && !r.Empty() ? r.Text(0, 0) : "?";
    }
    // Yields until n transactions wait for the writer. The number of tries is bounded, so a
    // transaction that never queues fails the check instead of hanging the test.
    void WaitUntilQueued(int n) {
        for (int i = 0; i < 100000 && writer->Waiting() < n; ++i) std::this_thread::yield();
        ASSERT_EQ(writer->Waiting(), n);
    }

    std::string dir;
    std::unique_ptr<SqliteWriter> writer;
    std::unique_ptr<SqliteConnection> conns[3];
};

TEST_F(SqliteWriterTest, OverlappingTransactionsShareOneCommitAndEachKeepsOnlyItsOwn) {
    struct Case {
        const char* name;
        bool secondKeeps;
        const char* secondValue;
        int64_t secondParent;  // a missing parent breaks the deferred key only at COMMIT
        bool committed;
        const char* after;
    };
    const Case cases[] = {
        {"both kept", true, "b", 0, true, "a,b"},
        {"the second rolls back", false, "b", 0, true, "a"},
        {"the batch's commit fails", true, "b", 999, false, ""},
    };
    int64_t batches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Runs outside Begin and Commit, and the expected batch count below leaves it out.
        ASSERT_TRUE(conns[0]->Exec("DELETE FROM t", error)) << error;
        ASSERT_TRUE(conns[0]->Begin(error)) << error;
        ASSERT_TRUE(conns[0]->Run("INSERT INTO t (v) VALUES ('a')", {}).ok);
        std::atomic<bool> secondDone{false};
        bool secondCommitted = false;
        // The second member needs its own thread: it queues while the first is still open, and the
        // first's Commit is to return only after the second has finished its work.
        std::thread second([&] {
            std::string e;
            ASSERT_TRUE(conns[1]->Begin(e)) << e;
            // The first member's change is seen inside the batch.
            EXPECT_EQ(conns[1]->Run("SELECT count(*) FROM t WHERE v = 'a'", {}).Int(0, 0), 1);
            std::vector<backend::SqlParam> values{std::string(c.secondValue)};
            const char* sql = "INSERT INTO t (v) VALUES ($1)";
            // Zero means no parent: pid stays NULL, which a foreign key does not check.
            if (c.secondParent) {
                values.emplace_back(c.secondParent);
                sql = "INSERT INTO t (v, pid) VALUES ($1, $2)";
            }
            EXPECT_TRUE(conns[1]->Run(sql, values).ok);
            // Set before the second ends its transaction, so the main thread can test it as soon
            // as its own Commit returns.
            secondDone = true;
            if (c.secondKeeps) secondCommitted = conns[1]->Commit(e);
            else conns[1]->Rollback();
        });
        // Without this wait the first could commit alone before the second has queued, and there
        // would be no shared batch to test.
        WaitUntilQueued(1);
        bool firstCommitted = conns[0]->Commit(error);
        EXPECT_TRUE(secondDone) << "told committed before its batch was";
        // secondCommitted is a plain bool, so it is read only after the join.
        second.join();
        EXPECT_EQ(firstCommitted, c.committed) << error;
        if (c.secondKeeps) {
            EXPECT_EQ(secondCommitted, c.committed);
        }
        EXPECT_EQ(Committed(), c.after);
        // Adds 1 for a committed batch and 0 for a failed one: the total goes 1, 2, 2 over the
        // three cases.
        batches += c.committed;
        EXPECT_EQ(writer->Committed().batches, batches) << "both members in one commit";
    }
    // Two members from the first case and two from the second, where the one that rolled back
    // counts as well.
    EXPECT_EQ(writer->Committed().members, 2 + 2);  // the failed batch counts for nothing
}

TEST_F(SqliteWriterTest, ATransactionAloneCommitsAtOnceAndReadsOutsideSeeIt) {
    std::string error;
    ASSERT_TRUE(conns[0]->Begin(error)) << error;
    ASSERT_TRUE(conns[0]->Run("INSERT INTO t (v) VALUES ('x')", {}).ok);
    EXPECT_EQ(Committed(), "") << "not visible before the commit";
    ASSERT_TRUE(conns[0]->Commit(error)) << error;
    EXPECT_EQ(Committed(), "x");
    EXPECT_FALSE(conns[0]->InTransaction());
}

}  // namespace
}  // namespace backendtest
