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
const int kUpgradeMs = 3600 * 1000;  // an hour; a million results upgrade in seconds

bool isPostgresqlUri(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

}  // namespace

bool storableText(const std::string& text, size_t maxBytes) {
    return text.size() <= maxBytes && documentText(text) == text;
}

std::unique_ptr<ResultStore> openResultStore(const std::string& location, std::string* error,
                                             const StoreDeadlines& deadlines) {
    auto open = [&](const StoreDeadlines& wait, int connections) {
        if (isPostgresqlUri(location))
            return openSqlResultStore(postgresqlDialect(), [&](std::string* reason) {
                return openPostgresqlSession(location, wait, reason);
            }, connections, wait, error);
        return openSqlResultStore(sqliteDialect(), [&](std::string* reason) {
            return openSqliteSession(location, wait, reason);
        }, connections, wait, error);
    };
    // Creating or upgrading the tables may read every result once (an index and counts over
    // millions of rows): that is done first, on one connection without the statement deadline.
    StoreDeadlines upgrade = deadlines;
    upgrade.statementMs = kUpgradeMs;
    if (!open(upgrade, 1)) return nullptr;
    return open(deadlines, kConnections);
}

}  // namespace zephyrant
