// The result server's storage: results, their keys and profiles, in one SQLite database.
#include "server/result_store.h"

#include <climits>
#include <cmath>
#include <ctime>

#include "server/sqlite_statement.h"

namespace zephyrant {
namespace {

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS profiles ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL,"
    " created INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS results ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " claim_key INTEGER NOT NULL,"
    " document BLOB NOT NULL,"
    " version TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " elapsed REAL NOT NULL,"
    " processor TEXT NOT NULL,"
    " created INTEGER NOT NULL,"
    " profile_id INTEGER REFERENCES profiles(id));"
    "CREATE INDEX IF NOT EXISTS results_by_profile ON results(profile_id);";

const int kProcessorMetric = 6;

std::string processorOf(const DocumentSummary& summary) {
    for (const MetricSummary& metric : summary.metrics)
        if (metric.id == kProcessorMetric) return metric.value;
    return std::string();
}

long long now() { return static_cast<long long>(std::time(nullptr)); }

}  // namespace

ResultStore::~ResultStore() { sqlite3_close_v2(db); }

bool ResultStore::execute(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool ResultStore::enableWal() {
    SqliteStatement wal(db, "PRAGMA journal_mode=WAL");
    return wal.step() == SQLITE_ROW && wal.text(0) == "wal";
}

// The FULLMUTEX flag serializes calls on this one connection. The schema is created inside BEGIN
// IMMEDIATE so that several servers opening the same file do not race on CREATE. A failed open
// still leaves a handle in db, which the destructor closes.
bool ResultStore::open(const std::string& path, std::string* error) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        if (error) *error = "cannot open database " + path + ": " + sqlite3_errmsg(db);
        return false;
    }
    // Other servers may share this file. A statement that meets their lock retries for up to 5000
    // ms before failing with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    const bool walOn = enableWal();
    // FULL: a commit reaches the disk before the upload is acknowledged.
    if (!walOn || !execute("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;") ||
        !execute("BEGIN IMMEDIATE") || !execute(kSchema) || !execute("COMMIT")) {
        if (error) *error = "cannot prepare database " + path + ": " + sqlite3_errmsg(db);
        // The error text is read before ROLLBACK so it describes the failing step. If BEGIN itself
        // failed, this ROLLBACK simply fails too.
        execute("ROLLBACK");
        return false;
    }
    return true;
}

// The mutex keeps other threads out of this connection's transaction between BEGIN and COMMIT. On
// any failure the message is captured first and then the whole insert is rolled back.
bool ResultStore::addResult(const std::string& document, const DocumentSummary& summary, int key,
                            int* id, std::string* error) {
    std::lock_guard<std::mutex> guard(lock);
    if (!execute("BEGIN IMMEDIATE")) {
        if (error) *error = sqlite3_errmsg(db);
        return false;
    }
    if (addLocked(document, summary, key, id) && execute("COMMIT")) return true;
    if (error) *error = sqlite3_errmsg(db);
    execute("ROLLBACK");
    return false;
}

// The caller must hold lock and an open transaction. Returning false leaves the rollback to the
// caller, so a rejected row never persists.
bool ResultStore::addLocked(const std::string& document, const DocumentSummary& summary, int key,
                            int* id) {
    SqliteStatement insert(db,
        "INSERT INTO results (claim_key, document, version, score, elapsed, processor, created)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, static_cast<long long>(key));
    insert.bindBlob(2, document);
    insert.bind(3, summary.version);
    insert.bind(4, static_cast<long long>(summary.score));
    // SQLite stores a NaN as NULL, which the column refuses; the document itself keeps the text.
    insert.bind(5, std::isnan(summary.elapsed) ? 0.0 : summary.elapsed);
    insert.bind(6, processorOf(summary));
    insert.bind(7, now());
    if (insert.step() != SQLITE_DONE) return false;
    // This is reliable only because the mutex stops another thread's insert on this connection
    // from landing between step and this call.
    const long long rowId = sqlite3_last_insert_rowid(db);
    // A row id above INT_MAX, for example 2147483648, makes the whole insert roll back rather than
    // store a result that cannot be named.
    if (rowId > INT_MAX) return false;  // result numbers are 32-bit signed on the wire
    *id = static_cast<int>(rowId);
    return true;
}

// The LEFT JOIN keeps unclaimed results, whose profile comes back as the empty string.
bool ResultStore::findResult(int id, StoredResult* result) {
    std::lock_guard<std::mutex> guard(lock);
    SqliteStatement select(db,
        "SELECT r.claim_key, r.document, r.score, r.created, p.name FROM results r"
        " LEFT JOIN profiles p ON p.id = r.profile_id WHERE r.id = ?");
    select.bind(1, static_cast<long long>(id));
    if (select.step() != SQLITE_ROW) return false;
    result->id = id;
    result->key = static_cast<int>(select.integer(0));
    result->document = select.text(1);
    result->score = static_cast<int>(select.integer(2));
    result->created = select.integer(3);
    result->profile = select.isNull(4) ? std::string() : select.text(4);
    return true;
}

// Reads only the key and the owner, without the stored document.
bool ResultStore::findClaimInfo(int id, int* key, std::string* profile) {
    std::lock_guard<std::mutex> guard(lock);
    SqliteStatement select(db,
        "SELECT r.claim_key, p.name FROM results r"
        " LEFT JOIN profiles p ON p.id = r.profile_id WHERE r.id = ?");
    select.bind(1, static_cast<long long>(id));
    if (select.step() != SQLITE_ROW) return false;
    *key = static_cast<int>(select.integer(0));
    *profile = select.isNull(1) ? std::string() : select.text(1);
    return true;
}

// Every sql passed in must have exactly one parameter. It gets the profile name when profile is
// given, otherwise limit.
std::vector<ResultListing> ResultStore::listings(const char* sql, const std::string* profile,
                                                 int limit) {
    std::lock_guard<std::mutex> guard(lock);
    SqliteStatement select(db, sql);
    if (profile) select.bind(1, *profile);
    else select.bind(1, static_cast<long long>(limit));
    std::vector<ResultListing> list;
    while (select.step() == SQLITE_ROW) {
        ResultListing item;
        item.id = static_cast<int>(select.integer(0));
        item.score = static_cast<int>(select.integer(1));
        item.version = select.text(2);
        item.processor = select.text(3);
        item.created = select.integer(4);
        list.push_back(item);
    }
    return list;
}

// Ids only grow, so ordering by id descending gives the newest results first.
std::vector<ResultListing> ResultStore::recentResults(int limit) {
    return listings("SELECT id, score, version, processor, created FROM results"
                    " ORDER BY id DESC LIMIT ?", nullptr, limit);
}

// The inner JOIN returns only results already claimed by this profile, with no limit on how many.
std::vector<ResultListing> ResultStore::profileResults(const std::string& profile) {
    return listings("SELECT r.id, r.score, r.version, r.processor, r.created FROM results r"
                    " JOIN profiles p ON p.id = r.profile_id WHERE p.name = ?"
                    " ORDER BY r.id DESC", &profile, 0);
}

// Returns false when no profile has this name, leaving passwordHash untouched.
bool ResultStore::findProfileHash(const std::string& profile, std::string* passwordHash) {
    std::lock_guard<std::mutex> guard(lock);
    SqliteStatement select(db, "SELECT password_hash FROM profiles WHERE name = ?");
    select.bind(1, profile);
    if (select.step() != SQLITE_ROW) return false;
    *passwordHash = select.text(0);
    return true;
}

// Only kClaimed is committed. Every other outcome, including a failed COMMIT, is rolled back,
// which also undoes a profile that claimLocked just created.
ClaimOutcome ResultStore::claim(int id, int key, const std::string& profile,
                                const std::string& knownHash, const std::string& newHash) {
    std::lock_guard<std::mutex> guard(lock);
    if (!execute("BEGIN IMMEDIATE")) return ClaimOutcome::kFailed;
    ClaimOutcome outcome = claimLocked(id, key, profile, knownHash, newHash);
    if (outcome == ClaimOutcome::kClaimed && !execute("COMMIT")) outcome = ClaimOutcome::kFailed;
    if (outcome != ClaimOutcome::kClaimed) execute("ROLLBACK");
    return outcome;
}

// The checks run in a fixed order: unknown result, wrong key, already claimed, changed profile.
// knownHash is the hash the caller checked the password against earlier, with empty meaning no
// profile existed then. The claim proceeds only if the profile still matches that state.
ClaimOutcome ResultStore::claimLocked(int id, int key, const std::string& profile,
                                      const std::string& knownHash, const std::string& newHash) {
    SqliteStatement result(db, "SELECT claim_key, profile_id FROM results WHERE id = ?");
    result.bind(1, static_cast<long long>(id));
    if (result.step() != SQLITE_ROW) return ClaimOutcome::kUnknownResult;
    if (result.integer(0) != key) return ClaimOutcome::kWrongKey;
    if (!result.isNull(1)) return ClaimOutcome::kAlreadyClaimed;

    SqliteStatement existing(db, "SELECT password_hash FROM profiles WHERE name = ?");
    existing.bind(1, profile);
    const bool exists = existing.step() == SQLITE_ROW;
    // Example: the caller saw no profile "alice", so knownHash is empty, but another claim created
    // her meanwhile. exists is then true and the stored hash differs from "", so the result is
    // kProfileChanged. If instead the caller saw a hash but the profile was since removed,
    // knownHash is non-empty and the result is the same.
    if (exists ? existing.text(0) != knownHash : !knownHash.empty())
        return ClaimOutcome::kProfileChanged;
    if (!exists) {
        SqliteStatement create(db,
            "INSERT INTO profiles (name, password_hash, created) VALUES (?, ?, ?)");
        create.bind(1, profile);
        create.bind(2, newHash);
        create.bind(3, now());
        // An empty newHash short-circuits the check, so no profile is ever inserted without a
        // hash.
        if (newHash.empty() || create.step() != SQLITE_DONE) return ClaimOutcome::kFailed;
    }
    SqliteStatement attach(db,
        "UPDATE results SET profile_id = (SELECT id FROM profiles WHERE name = ?)"
        " WHERE id = ? AND profile_id IS NULL");
    attach.bind(1, profile);
    attach.bind(2, static_cast<long long>(id));
    // The IS NULL condition together with exactly one changed row ensures the result gets its
    // first owner and no other row is touched.
    if (attach.step() != SQLITE_DONE || sqlite3_changes(db) != 1) return ClaimOutcome::kFailed;
    return ClaimOutcome::kClaimed;
}

long long ResultStore::resultCount() {
    std::lock_guard<std::mutex> guard(lock);
    SqliteStatement count(db, "SELECT COUNT(*) FROM results");
    // -1 marks a failed query, kept apart from 0 for an empty table.
    return count.step() == SQLITE_ROW ? count.integer(0) : -1;
}

}  // namespace zephyrant
