// The SQLite connection of the result store: WAL mode, commits flushed to disk, statements kept
// prepared for the session's lifetime.
#include "server/store/sqlite_session.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <unordered_map>

namespace zephyrant {
namespace {

using Clock = std::chrono::steady_clock;

// Every call has a deadline: a lock held elsewhere is waited for only so long (the busy
// timeout), and a statement still running at the deadline is interrupted.
class SqliteSession : public SqlSession {
public:
    // The busy timeout bounds how long a lock held by another connection is waited for. The
    // progress handler is called every 1000 virtual-machine steps, and once `deadline` has passed
    // it stops the running statement, so sqlite3_step fails instead of running on.
    SqliteSession(sqlite3* db, int statementMs) : db(db), statementMs(statementMs) {
        sqlite3_busy_timeout(db, statementMs);
        sqlite3_progress_handler(db, 1000, &SqliteSession::pastDeadline, this);
    }
    // Every cached statement is finalized before the connection is closed. Otherwise
    // sqlite3_close_v2 keeps the connection alive until they are.
    ~SqliteSession() override {
        for (auto& entry : prepared) sqlite3_finalize(entry.second);
        sqlite3_close_v2(db);
    }

    // Sets this call's deadline, takes the cached prepared statement and binds params at SQLite's
    // 1-based indexes, then steps through the rows. It then resets the statement and clears its
    // bindings so the next call starts fresh. It succeeds only when stepping ends in SQLITE_DONE;
    // an interrupt, a busy timeout or an error ends with another code.
    bool run(const char* sql, const std::vector<SqlValue>& params, SqlRows* rows) override {
        deadline = Clock::now() + std::chrono::milliseconds(statementMs);
        sqlite3_stmt* statement = statementFor(sql);
        if (!statement) return false;
        for (size_t i = 0; i < params.size(); ++i) bind(statement, static_cast<int>(i + 1), params[i]);
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            if (rows) rows->push_back(rowOf(statement));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return step == SQLITE_DONE;
    }

    // The batch check runs before each row, and each row's run() still gets its own full statement
    // deadline. With 5000 ms and rows taking 2000 ms each, the check passes at 0, 2000 and 4000 ms
    // and fails at 6000, so the fourth row never runs.
    bool runEach(const char* sql, const std::vector<std::vector<SqlValue>>& paramRows) override {
        // One deadline for the batch, as for one statement.
        const Clock::time_point batch = Clock::now() + std::chrono::milliseconds(statementMs);
        for (const std::vector<SqlValue>& params : paramRows)
            if (Clock::now() > batch || !run(sql, params, nullptr)) return false;
        return true;
    }

    // sqlite3_exec runs the semicolon-separated statements in order and stops at the first
    // failure; all of them share this one deadline.
    bool script(const std::string& sql) override {
        deadline = Clock::now() + std::chrono::milliseconds(statementMs);
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    std::string error() override { return sqlite3_errmsg(db); }

private:
    // A nonzero return makes SQLite abandon the current statement with SQLITE_INTERRUPT.
    static int pastDeadline(void* self) {
        return Clock::now() > static_cast<SqliteSession*>(self)->deadline ? 1 : 0;
    }

    // The cache is keyed by the pointer, not by the text, which is why `sql` must be fixed text
    // that outlives the session. Equal texts at two addresses are prepared twice. A failed prepare
    // is not cached, so the next call tries again.
    sqlite3_stmt* statementFor(const char* sql) {
        auto found = prepared.find(sql);
        if (found != prepared.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK)
            return nullptr;
        prepared[sql] = statement;
        return statement;
    }

    // SQLITE_TRANSIENT makes SQLite copy text and blob bytes, so `value` need not outlive the
    // binding.
    static void bind(sqlite3_stmt* statement, int index, const SqlValue& value) {
        const int size = static_cast<int>(value.text.size());
        switch (value.kind) {
            case SqlValue::kNull: sqlite3_bind_null(statement, index); break;
            case SqlValue::kInteger: sqlite3_bind_int64(statement, index, value.integer); break;
            case SqlValue::kReal: sqlite3_bind_double(statement, index, value.real); break;
            case SqlValue::kText:
                sqlite3_bind_text(statement, index, value.text.data(), size, SQLITE_TRANSIENT);
                break;
            case SqlValue::kBlob:
                sqlite3_bind_blob(statement, index, value.text.data(), size, SQLITE_TRANSIENT);
                break;
        }
    }

    // Integers become decimal text and reals "%.17g", so 0.1 reads back as 0.10000000000000001,
    // the exact double. Text and blobs keep their raw bytes. A NULL column gets an empty cell with
    // its flag set in `nulls`.
    static SqlRow rowOf(sqlite3_stmt* statement) {
        SqlRow row;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            const int type = sqlite3_column_type(statement, c);
            row.nulls.push_back(type == SQLITE_NULL);
            if (type == SQLITE_INTEGER) {
                row.cells.push_back(std::to_string(sqlite3_column_int64(statement, c)));
            } else if (type == SQLITE_FLOAT) {
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(statement, c));
                row.cells.push_back(text);
            } else {
                const void* bytes = sqlite3_column_blob(statement, c);
                const int size = sqlite3_column_bytes(statement, c);
                row.cells.push_back(bytes ? std::string(static_cast<const char*>(bytes), size)
                                          : std::string());
            }
        }
        return row;
    }

    sqlite3* db;
    const int statementMs;
    Clock::time_point deadline = Clock::now();
    std::unordered_map<const char*, sqlite3_stmt*> prepared;
};

}  // namespace

std::unique_ptr<SqlSession> openSqliteSession(const std::string& path,
                                              const StoreDeadlines& deadlines, std::string* error) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's per-connection mutex, so one session must be used by one thread
    // at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite returns a handle even when opening fails, except when out of memory, and that
        // handle must still be closed; with a null db there is no engine message to add.
        if (error) *error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "");
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<SqlSession> session(new SqliteSession(db, deadlines.statementMs));
    SqlRows mode;
    // FULL: a commit reaches the disk before the upload is acknowledged.
    if (!session->run("PRAGMA journal_mode=WAL", {}, &mode) || mode.empty() ||
        mode[0].text(0) != "wal" ||
        !session->script("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;")) {
        // Returning drops `session`, whose destructor closes db.
        if (error) *error = "cannot prepare database " + path + ": " + session->error();
        return nullptr;
    }
    return session;
}

}  // namespace zephyrant
