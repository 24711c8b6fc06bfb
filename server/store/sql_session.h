// One connection to an SQL database, as the result store's engines share it: fixed statement
// texts with '?' parameters, bound values, rows of text cells.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace zephyrant {

// A bound parameter. Blobs are bytes kept verbatim; NULL stands for a value the engine cannot
// hold (a NaN).
struct SqlValue {
    enum Kind { kNull, kInteger, kReal, kText, kBlob };
    Kind kind = kNull;
    long long integer = 0;
    double real = 0.0;
    std::string text;

    static SqlValue null() { return SqlValue(); }
    static SqlValue of(long long value) {
        SqlValue v;
        v.kind = kInteger;
        v.integer = value;
        return v;
    }
    static SqlValue of(int value) { return of(static_cast<long long>(value)); }
    static SqlValue of(double value) {
        SqlValue v;
        v.kind = kReal;
        v.real = value;
        return v;
    }
    static SqlValue of(const std::string& value) {
        SqlValue v;
        v.kind = kText;
        v.text = value;
        return v;
    }
    static SqlValue blob(const std::string& bytes) {
        SqlValue v = of(bytes);
        v.kind = kBlob;
        return v;
    }
};

// A result row. Numbers arrive as their decimal text (reals with 17 significant digits, so they
// read back exactly); blobs as their bytes.
struct SqlRow {
    std::vector<std::string> cells;
    std::vector<bool> nulls;

    bool isNull(size_t column) const { return column >= nulls.size() || nulls[column]; }
    const std::string& text(size_t column) const {
        static const std::string empty;
        return column < cells.size() ? cells[column] : empty;
    }
    long long integer(size_t column) const { return std::strtoll(text(column).c_str(), nullptr, 10); }
    double real(size_t column) const { return std::strtod(text(column).c_str(), nullptr); }
};

using SqlRows = std::vector<SqlRow>;

// How long the store waits for its database: one statement (or one batch of them), and one
// connection attempt. A database that stalls past them is given up on, never waited for.
struct StoreDeadlines {
    int statementMs = 5000;
    int connectMs = 3000;
};

class SqlSession {
public:
    virtual ~SqlSession() = default;
    // Runs one statement. `sql` is fixed program text (never built from input) and lives as long
    // as the session: engines may keep it prepared. `rows` may be null.
    virtual bool run(const char* sql, const std::vector<SqlValue>& params, SqlRows* rows) = 0;
    // Runs `sql` once for each row of parameters, in order, reading no rows back; engines may
    // send them all before reading the first outcome.
    virtual bool runEach(const char* sql, const std::vector<std::vector<SqlValue>>& paramRows) = 0;
    // Runs statements without parameters (schema, transaction control).
    virtual bool script(const std::string& sql) = 0;
    // The engine's message for the last failure.
    virtual std::string error() = 0;
};

}  // namespace zephyrant
