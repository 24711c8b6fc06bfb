// Chooses the result store's engine from the database location.
#include "server/result_store.h"

#include "server/sqlite_result_store.h"

namespace zephyrant {

std::unique_ptr<ResultStore> openResultStore(const std::string& location, std::string* error) {
    std::unique_ptr<SqliteResultStore> store(new SqliteResultStore);
    if (!store->open(location, error)) return nullptr;
    return std::unique_ptr<ResultStore>(std::move(store));
}

}  // namespace zephyrant
