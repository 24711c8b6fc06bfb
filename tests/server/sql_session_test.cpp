// The engines' connections: values come back as bound, and a failed batch leaves the
// connection usable (on PostgreSQL the batch is pipelined, so its failure is read late).
#include <gtest/gtest.h>

#include <cmath>

#include "server/store/postgresql_session.h"
#include "server/store/sqlite_session.h"
#include "tests/support/engine_test.h"
#include "tests/support/loopback.h"

namespace zephyrant {
namespace {

using testkit::StoreEngine;

class SqlSessionTest : public testkit::EngineTest {
protected:
    // Returns early when the base SetUp has skipped the test, so no store location or session is
    // made for an engine the test will not run on.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        std::string error;
        // Each test gets a fresh store location under its own temporary directory, so rows never
        // carry over from one test to the next.
        ASSERT_TRUE(testkit::freshStoreLocation(GetParam(), dir.path, &location, &error)) << error;
        session = open(StoreDeadlines(), &error);
        ASSERT_TRUE(session) << error;
        // Only the byte column's type differs by engine, BLOB on SQLite and BYTEA on PostgreSQL;
        // the other four columns use one spelling for both.
        ASSERT_TRUE(session->script("CREATE TABLE t (k INTEGER PRIMARY KEY, n BIGINT,"
                                    " r DOUBLE PRECISION, s TEXT, b " +
                                    std::string(GetParam() == StoreEngine::kSqlite ? "BLOB" : "BYTEA") +
                                    ")"))
            << session->error();
    }

    // Picks the engine from the test parameter, so tests can open more sessions on the same
    // location with their own deadlines, beside the fixture's session.
    std::unique_ptr<SqlSession> open(const StoreDeadlines& deadlines, std::string* error) {
        return GetParam() == StoreEngine::kSqlite ? openSqliteSession(location, deadlines, error)
                                                  : openPostgresqlSession(location, deadlines, error);
    }

    // Declared before location and session, so it is destroyed after them and the session is
    // closed before its directory goes away.
    testkit::TempDir dir;
    std::string location;
    std::unique_ptr<SqlSession> session;
};

const char kInsert[] = "INSERT INTO t (k, n, r, s, b) VALUES (?, ?, ?, ?, ?)";
const char kSelect[] = "SELECT k, n, r, s, b FROM t ORDER BY k";
const char kCount[] = "SELECT COUNT(*) FROM t";

TEST_P(SqlSessionTest, ValuesComeBackAsBound) {
    // The length is given explicitly so the constructor keeps the bytes after the leading zero
    // byte; all 8 must come back unchanged.
    const std::string bytes("\0\x01\xff\\x00'\"", 8);
    // The smallest 64-bit value is written as -9223372036854775807LL - 1 because
    // 9223372036854775808 does not fit in a long long; the text is non-ASCII, to check it
    // survives.
    ASSERT_TRUE(session->run(kInsert, {SqlValue::of(1), SqlValue::of(-9223372036854775807LL - 1),
                                       SqlValue::of(1.0 / 3.0), SqlValue::of("it's \xc3\xa9"),
                                       SqlValue::blob(bytes)},
                             nullptr))
        << session->error();
    // The second row holds a NULL integer, an extreme double and an empty text and blob, so empty
    // values can be told apart from NULL.
    ASSERT_TRUE(session->run(kInsert, {SqlValue::of(2), SqlValue::null(), SqlValue::of(-1e300),
                                       SqlValue::of(""), SqlValue::blob("")},
                             nullptr))
        << session->error();
    SqlRows rows;
    ASSERT_TRUE(session->run(kSelect, {}, &rows)) << session->error();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].integer(1), -9223372036854775807LL - 1);
    // Exact equality: a third can only compare equal if the double round-trips with every bit
    // intact.
    EXPECT_EQ(rows[0].real(2), 1.0 / 3.0);
    EXPECT_EQ(rows[0].text(3), "it's \xc3\xa9");
    EXPECT_EQ(rows[0].text(4), bytes);
    EXPECT_TRUE(rows[1].isNull(1));
    // An empty string is stored as a value, not as NULL.
    EXPECT_FALSE(rows[1].isNull(3));
    EXPECT_EQ(rows[1].real(2), -1e300);
    EXPECT_EQ(rows[1].text(4), "");
}

TEST_P(SqlSessionTest, AFailedBatchLeavesTheConnectionUsable) {
    auto row = [](int k) {
        return std::vector<SqlValue>{SqlValue::of(k), SqlValue::of(k), SqlValue::of(0.5),
                                     SqlValue::of("x"), SqlValue::blob("y")};
    };
    ASSERT_TRUE(session->script("BEGIN")) << session->error();
    // The third row repeats k=1, so the batch fails there, after two rows have already gone in.
    EXPECT_FALSE(session->runEach(kInsert, {row(1), row(2), row(1), row(3)}));  // k=1 twice
    EXPECT_FALSE(session->error().empty());
    // The rollback must still succeed on the same connection; the count of 0 below shows the two
    // rows inserted before the duplicate were undone with it.
    ASSERT_TRUE(session->script("ROLLBACK")) << session->error();
    SqlRows count;
    ASSERT_TRUE(session->run(kCount, {}, &count)) << session->error();
    EXPECT_EQ(count[0].integer(0), 0);
    ASSERT_TRUE(session->runEach(kInsert, {row(1), row(2), row(3)})) << session->error();
    // An empty batch has nothing to run and still counts as a success.
    ASSERT_TRUE(session->runEach(kInsert, {})) << session->error();
    count.clear();
    ASSERT_TRUE(session->run(kCount, {}, &count)) << session->error();
    EXPECT_EQ(count[0].integer(0), 3);
    // A statement that fails on its own, outside any batch, must likewise leave the session able
    // to run the next one.
    EXPECT_FALSE(session->run("SELECT no_such_column FROM t", {}, nullptr));
    EXPECT_TRUE(session->run(kCount, {}, nullptr)) << session->error();
}

// A statement still running at its deadline is given up on, and the session serves the next.
TEST_P(SqlSessionTest, AStatementPastItsDeadlineFailsAndTheSessionGoesOn) {
    StoreDeadlines deadlines;
    // 200 ms; both slow statements below run far longer, a count to two billion on SQLite and a 30
    // s sleep on PostgreSQL.
    deadlines.statementMs = 200;
    std::string error;
    std::unique_ptr<SqlSession> hurried = open(deadlines, &error);
    ASSERT_TRUE(hurried) << error;
    const char* slow = GetParam() == StoreEngine::kSqlite
                           ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                             " WHERE i < 2000000000) SELECT COUNT(*) FROM n"
                           : "SELECT pg_sleep(30)";
    EXPECT_FALSE(hurried->run(slow, {}, nullptr));
    SqlRows count;
    // The same hurried session, not a new one, has to answer the next query.
    EXPECT_TRUE(hurried->run(kCount, {}, &count)) << hurried->error();
}

// A connection the database dropped (as a restart does) is found broken on its next use and
// that call is made once more on a fresh connection, so no request fails for it.
TEST_P(SqlSessionTest, ADroppedConnectionIsOpenedAgainForTheSameCall) {
    if (GetParam() != StoreEngine::kPostgresql) GTEST_SKIP() << "PostgreSQL connections only";
    std::string error;
    std::unique_ptr<SqlSession> other = open(StoreDeadlines(), &error);
    ASSERT_TRUE(other) << error;
    SqlRows pid;
    ASSERT_TRUE(session->run("SELECT pg_backend_pid()", {}, &pid)) << session->error();
    // A second session ends the first one's server process by its pid, which has the same effect
    // as the database dropping the connection.
    ASSERT_TRUE(other->run("SELECT pg_terminate_backend(CAST(? AS INTEGER))", {SqlValue::of(pid[0].integer(0))},
                           nullptr))
        << other->error();
    SqlRows count;
    // This call meets the broken connection first, yet it succeeds and returns the one count row.
    EXPECT_TRUE(session->run(kCount, {}, &count)) << session->error();
    ASSERT_EQ(count.size(), 1u);
    // Inside a transaction the call is not repeated: what came before it is gone.
    ASSERT_TRUE(session->script("BEGIN")) << session->error();
    pid.clear();
    ASSERT_TRUE(session->run("SELECT pg_backend_pid()", {}, &pid)) << session->error();
    ASSERT_TRUE(other->run("SELECT pg_terminate_backend(CAST(? AS INTEGER))", {SqlValue::of(pid[0].integer(0))},
                           nullptr));
    EXPECT_FALSE(session->run(kCount, {}, nullptr));
    // After the failure inside the transaction, the following call succeeds on a reopened
    // connection.
    EXPECT_TRUE(session->run(kCount, {}, nullptr)) << session->error();
}

ZEPHYRANT_ON_EVERY_ENGINE(SqlSessionTest);

}  // namespace
}  // namespace zephyrant
