// The SQLite connection of the result store: WAL mode, commits flushed to disk.
#pragma once

#include <memory>
#include <string>

#include "server/store/sql_session.h"

namespace zephyrant {

// Opens (creating when missing) the database file at `path`. Null, with *error set, on failure.
std::unique_ptr<SqlSession> openSqliteSession(const std::string& path,
                                              const StoreDeadlines& deadlines, std::string* error);

}  // namespace zephyrant
