// A prepared SQLite statement that finalises itself; parameters are bound, never spliced in.
#pragma once

#include <sqlite3.h>

#include <string>

namespace zephyrant {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) {
        // When preparing fails, the handle is forced to null. ok() then reports false and step()
        // returns SQLITE_MISUSE without touching SQLite.
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) statement = nullptr;
    }
    // sqlite3_finalize accepts a null handle as a no-op, so a statement that failed to prepare is
    // destroyed without harm.
    ~SqliteStatement() { sqlite3_finalize(statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return statement != nullptr; }
    void bind(int index, long long value) { sqlite3_bind_int64(statement, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(statement, index, value); }
    void bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so `text` may be destroyed before
        // step(). Bind indices start at 1.
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const std::string& bytes) {
        sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return statement ? sqlite3_step(statement) : SQLITE_MISUSE; }
    // Column indices start at 0, unlike the bind indices.
    long long integer(int column) { return sqlite3_column_int64(statement, column); }
    double real(int column) { return sqlite3_column_double(statement, column); }
    bool isNull(int column) { return sqlite3_column_type(statement, column) == SQLITE_NULL; }
    std::string text(int column) {
        // Reading every column as a blob keeps embedded NUL bytes. The size is fetched after the
        // pointer, as SQLite expects, and a NULL column yields an empty string.
        const void* bytes = sqlite3_column_blob(statement, column);
        int size = sqlite3_column_bytes(statement, column);
        return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
    }

private:
    sqlite3_stmt* statement = nullptr;
};

}  // namespace zephyrant
