// The SQLite engine of the result store: one database file in WAL mode.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>

#include "server/result_store.h"

namespace zephyrant {

// Thread-safe: one connection, one operation at a time. Every write is one transaction and
// commits with synchronous=FULL, so a killed server loses nothing it acknowledged.
class SqliteResultStore : public ResultStore {
public:
    SqliteResultStore() = default;
    ~SqliteResultStore() override;
    SqliteResultStore(const SqliteResultStore&) = delete;
    SqliteResultStore& operator=(const SqliteResultStore&) = delete;

    bool open(const std::string& path, std::string* error);

    bool addResult(const std::string& document, const DocumentSummary& summary, int key, int* id,
                   std::string* error) override;
    bool findResult(int id, StoredResult* result) override;
    bool findClaimInfo(int id, int* key, std::string* profile) override;
    bool findDocument(int id, std::string* document) override;
    bool search(const ResultFilter& filter, long long offset, int limit, ResultPage* page,
                std::string* error) override;
    bool processorStanding(int id, int bins, ProcessorStanding* standing) override;
    bool findProfileHash(const std::string& profile, std::string* passwordHash) override;
    ClaimOutcome claim(int id, int key, const std::string& profile, const std::string& knownHash,
                       const std::string& newHash) override;
    long long resultCount() override;

private:
    bool execute(const char* sql);
    bool enableWal();
    bool addLocked(const std::string& document, const DocumentSummary& summary, int key, int* id);
    ClaimOutcome claimLocked(int id, int key, const std::string& profile,
                             const std::string& knownHash, const std::string& newHash);

    sqlite3* db = nullptr;
    std::mutex lock;
};

}  // namespace zephyrant
