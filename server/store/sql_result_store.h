// The result store over an SQL connection: one schema and one set of statements for every
// engine, with the few engine differences named in a dialect.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "server/store/result_store.h"
#include "server/store/sql_session.h"

namespace zephyrant {

// What differs between the engines. Every field is fixed program text.
struct SqlDialect {
    const char* idColumn;        // an integer key the database numbers itself
    const char* blobType;
    const char* beginWrite;      // starts a write transaction
    const char* startLock;       // serialises concurrent starts inside it ("" when beginWrite does)
    const char* tableExists;     // one row: how many tables in the current schema are named ?
    const char* foldStart;       // ASCII-lower-cases the text column that follows, ...
    const char* foldEnd;         // ... up to here ("" and "" where LIKE ignores ASCII case)
    const char* afterExplicitIds;  // keeps the numbering past ids inserted by hand ("" if none)
    bool serialWrites;           // one writer at a time within the process
    const char* denseProcessor;  // r.processor matching a pattern, walked rather than looked up
};

// Statements that fill the counts kept beside the results (processors, their scores, the
// listed values) from the results alone, as an upgrade does: for rows loaded in bulk.
std::string listingCountsFromResults();

const SqlDialect& sqliteDialect();
const SqlDialect& postgresqlDialect();

using SqlConnector = std::function<std::unique_ptr<SqlSession>(std::string* error)>;

// Opens `connections` sessions through `connect`, then creates, upgrades or migrates the schema.
// A caller waits for a free session at most `deadlines.statementMs`.
std::unique_ptr<ResultStore> openSqlResultStore(const SqlDialect& dialect,
                                                const SqlConnector& connect, int connections,
                                                const StoreDeadlines& deadlines,
                                                std::string* error);

}  // namespace zephyrant
