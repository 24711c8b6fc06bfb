// The PostgreSQL connection of the result store, through libpq.
#pragma once

#include <memory>
#include <string>

#include "server/store/sql_session.h"

namespace zephyrant {

// Connects to `uri` (a libpq connection URI). Null, with *error set, on failure.
std::unique_ptr<SqlSession> openPostgresqlSession(const std::string& uri,
                                                  const StoreDeadlines& deadlines,
                                                  std::string* error);

}  // namespace zephyrant
