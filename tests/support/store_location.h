// Where a test's result store lives, for each engine: an SQLite file in the test's own folder,
// or a schema of its own on the PostgreSQL server that tests/server/with_postgresql.sh starts.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace zephyrant {
namespace testkit {

enum class StoreEngine { kSqlite, kPostgresql };

inline const char* engineName(StoreEngine engine) {
    return engine == StoreEngine::kSqlite ? "SQLite" : "PostgreSQL";
}

// The test server's connection URI, from the environment; empty when no server was started.
inline std::string postgresqlServer() {
    const char* uri = std::getenv("ZEPHYRANT_TEST_POSTGRESQL");
    return uri ? uri : "";
}

inline const char* kNoPostgresql =
    "no PostgreSQL server for this test: ctest's postgresql_engine runs these cases "
    "(tests/server/with_postgresql.sh starts one)";

// A fresh, empty store location for `engine` under `folder`. False (with *error) when the
// engine's server is unavailable or the schema cannot be made.
inline bool freshStoreLocation(StoreEngine engine, const std::string& folder,
                               std::string* location, std::string* error) {
    if (engine == StoreEngine::kSqlite) {
        *location = folder + "/results.db";
        return true;
    }
    const std::string server = postgresqlServer();
    if (server.empty()) {
        *error = kNoPostgresql;
        return false;
    }
    static std::atomic<int> counter{0};
    const std::string schema =
        "test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    PGconn* connection = PQconnectdb(server.c_str());
    PGresult* result = PQexec(connection, ("CREATE SCHEMA " + schema).c_str());
    const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!made) *error = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    const char separator = server.find('?') == std::string::npos ? '?' : '&';
    *location = server + separator + "options=-csearch_path%3D" + schema;
    return made;
}

}  // namespace testkit
}  // namespace zephyrant
