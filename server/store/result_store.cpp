// Chooses the result store's engine from the database location.
#include "server/store/result_store.h"

#include "server/store/postgresql_session.h"
#include "server/store/sql_result_store.h"
#include "server/store/sqlite_session.h"
#include "document/document_text.h"

namespace zephyrant {
namespace {

// Pages are read on this many connections at once; writes take one of them.
const int kConnections = 4;

bool isPostgresqlUri(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

}  // namespace

bool storableText(const std::string& text, size_t maxBytes) {
    return text.size() <= maxBytes && documentText(text) == text;
}

std::unique_ptr<ResultStore> openResultStore(const std::string& location, std::string* error,
                                             const StoreDeadlines& deadlines) {
    if (isPostgresqlUri(location))
        return openSqlResultStore(postgresqlDialect(), [&](std::string* reason) {
            return openPostgresqlSession(location, deadlines, reason);
        }, kConnections, deadlines, error);
    return openSqlResultStore(sqliteDialect(), [&](std::string* reason) {
        return openSqliteSession(location, deadlines, reason);
    }, kConnections, deadlines, error);
}

}  // namespace zephyrant
