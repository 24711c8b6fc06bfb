// The result server's storage: results, their keys and profiles, in one SQLite database.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

#include "server/document_summary.h"

namespace zephyrant {

struct StoredResult {
    int id = 0;
    int key = 0;
    std::string document;  // the uploaded bytes, verbatim
    int score = 0;
    long long created = 0;  // seconds since the epoch
    std::string profile;    // empty while unclaimed
};

struct ResultListing {
    int id = 0;
    int score = 0;
    std::string version;
    std::string processor;
    long long created = 0;
};

enum class ClaimOutcome {
    kClaimed,
    kUnknownResult,
    kWrongKey,
    kAlreadyClaimed,
    kProfileChanged,  // the profile appeared or changed while the password was checked
    kFailed,
};

// Thread-safe: one connection, one operation at a time. The database runs in WAL mode and every
// write is one transaction, so a killed server loses nothing it acknowledged.
class ResultStore {
public:
    ResultStore() = default;
    ~ResultStore();
    ResultStore(const ResultStore&) = delete;
    ResultStore& operator=(const ResultStore&) = delete;

    bool open(const std::string& path, std::string* error);
    // Stores a new result; *id receives its number.
    bool addResult(const std::string& document, const DocumentSummary& summary, int key, int* id,
                   std::string* error);
    bool findResult(int id, StoredResult* result);
    // Only what a claim needs: key and profile, without the document.
    bool findClaimInfo(int id, int* key, std::string* profile);
    std::vector<ResultListing> recentResults(int limit);
    std::vector<ResultListing> profileResults(const std::string& profile);
    // False when there is no such profile.
    bool findProfileHash(const std::string& profile, std::string* passwordHash);
    // Adds result `id` to `profile`. `knownHash` is the profile's hash the caller checked the
    // password against (empty when the profile did not exist); `newHash` is used to create it.
    ClaimOutcome claim(int id, int key, const std::string& profile, const std::string& knownHash,
                       const std::string& newHash);
    long long resultCount();

private:
    bool execute(const char* sql);
    bool enableWal();
    bool addLocked(const std::string& document, const DocumentSummary& summary, int key, int* id);
    ClaimOutcome claimLocked(int id, int key, const std::string& profile,
                             const std::string& knownHash, const std::string& newHash);
    std::vector<ResultListing> listings(const char* sql, const std::string* profile, int limit);

    sqlite3* db = nullptr;
    std::mutex lock;
};

}  // namespace zephyrant
