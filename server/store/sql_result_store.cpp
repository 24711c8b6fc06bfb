// The result store over an SQL connection: schema, migration of the single-table layout, and
// the statements of every operation, shared by the SQLite and PostgreSQL engines.
#include "server/store/sql_result_store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace zephyrant {
namespace {

const int kSchemaVersion = 5;
const int kPlatformMetric = 1;
const int kOsMetric = 3;
const int kProcessorMetric = 6;
// Migration reads old documents this many at a time, so a large database needs little memory.
const int kMigrationBatch = 200;

// %ID% and %BLOB% are filled from the dialect. Results carry their listing fields (processor,
// platform, os) so that lists and searches read one narrow table; the document bytes live apart
// so that scans never touch them.
const char kSchema[] =
    "CREATE TABLE profiles ("
    " id %ID%,"
    " name TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL,"
    " created BIGINT NOT NULL);"
    "CREATE TABLE results ("
    " id %ID%,"
    " claim_key INTEGER NOT NULL,"
    " version TEXT NOT NULL,"
    " checksum TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " elapsed DOUBLE PRECISION,"  // NULL: not a number
    " processor TEXT NOT NULL,"
    " platform TEXT NOT NULL,"
    " os TEXT NOT NULL,"
    " created BIGINT NOT NULL,"
    " profile_id INTEGER REFERENCES profiles(id));"
    "CREATE INDEX results_by_profile ON results(profile_id);"
    "CREATE INDEX results_by_processor ON results(processor, score);"
    "CREATE TABLE result_documents ("
    " result_id INTEGER PRIMARY KEY REFERENCES results(id),"
    " document %BLOB% NOT NULL);"
    "CREATE TABLE result_metrics ("
    " result_id INTEGER NOT NULL REFERENCES results(id),"
    " position INTEGER NOT NULL,"
    " metric_id INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " ivalue BIGINT NOT NULL,"  // the unsigned 64-bit value, bit for bit
    " PRIMARY KEY (result_id, position));"
    "CREATE TABLE result_sections ("
    " result_id INTEGER NOT NULL REFERENCES results(id),"
    " position INTEGER NOT NULL,"
    " section_id INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " percent INTEGER NOT NULL,"
    " PRIMARY KEY (result_id, position));"
    "CREATE TABLE result_benchmarks ("
    " result_id INTEGER NOT NULL,"
    " section_position INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " benchmark_id INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " units INTEGER NOT NULL,"
    " PRIMARY KEY (result_id, section_position, position),"
    " FOREIGN KEY (result_id, section_position)"
    "  REFERENCES result_sections(result_id, position));"
    "CREATE TABLE benchmark_results ("
    " result_id INTEGER NOT NULL,"
    " section_position INTEGER NOT NULL,"
    " benchmark_position INTEGER NOT NULL,"
    " position INTEGER NOT NULL,"
    " threads INTEGER NOT NULL,"
    " simd INTEGER NOT NULL,"
    " rate DOUBLE PRECISION,"  // NULL: not a number
    " comment TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " percent INTEGER NOT NULL,"
    " PRIMARY KEY (result_id, section_position, benchmark_position, position),"
    " FOREIGN KEY (result_id, section_position, benchmark_position)"
    "  REFERENCES result_benchmarks(result_id, section_position, position));";

// Version 3: what lists need without reading the whole results table. Distinct processor names
// with their counts (a processor search matches these few names, then reads its results through
// results_by_processor_id), and the count of each score per processor (a result's standing among
// its processor's results adds these up instead of scanning them).
const char kSearchTables[] =
    "CREATE TABLE processor_names ("
    " name TEXT PRIMARY KEY,"
    " results BIGINT NOT NULL);"
    "CREATE TABLE processor_scores ("
    " processor TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " results BIGINT NOT NULL,"
    " PRIMARY KEY (processor, score));";
const char kSearchIndex[] = "CREATE INDEX results_by_processor_id ON results(processor, id);";
// Version 4: a result's standing adds up its processor's score counts from this index alone.
// Through the table, the few hundred rows of a processor lie on as many pages (they arrive in
// upload order), which made the standing the slowest part of a result's page.
const char kStandingIndex[] =
    "CREATE INDEX processor_scores_with_counts ON processor_scores(processor, score, results);";
// Version 5: the distinct platforms, systems and versions with their counts, as for processors.
// A search on one of them matches these few values first: it is counted from them, answered at
// once when no value matches, and reads a rare value's results through its index.
const char kValueTables[] =
    "CREATE TABLE listing_values ("
    " field TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " results BIGINT NOT NULL,"
    " PRIMARY KEY (field, value));"
    "CREATE INDEX results_by_platform_id ON results(platform, id);"
    "CREATE INDEX results_by_os_id ON results(os, id);"
    "CREATE INDEX results_by_version_id ON results(version, id);";
const char kFillValueTable[] =
    "INSERT INTO listing_values (field, value, results)"
    " SELECT 'platform', platform, COUNT(*) FROM results GROUP BY platform;"
    "INSERT INTO listing_values (field, value, results)"
    " SELECT 'os', os, COUNT(*) FROM results GROUP BY os;"
    "INSERT INTO listing_values (field, value, results)"
    " SELECT 'version', version, COUNT(*) FROM results GROUP BY version;";
const char kCountValues[] =
    "INSERT INTO listing_values (field, value, results)"
    " VALUES ('platform', ?, 1), ('os', ?, 1), ('version', ?, 1)"
    " ON CONFLICT (field, value) DO UPDATE SET results = listing_values.results + 1";
const char kFillSearchTables[] =
    "INSERT INTO processor_names (name, results) SELECT processor, COUNT(*) FROM results"
    " GROUP BY processor;"
    "INSERT INTO processor_scores (processor, score, results)"
    " SELECT processor, score, COUNT(*) FROM results GROUP BY processor, score;";
const char kCountProcessor[] =
    "INSERT INTO processor_names (name, results) VALUES (?, 1)"
    " ON CONFLICT (name) DO UPDATE SET results = processor_names.results + 1";
const char kCountScore[] =
    "INSERT INTO processor_scores (processor, score, results) VALUES (?, ?, 1)"
    " ON CONFLICT (processor, score) DO UPDATE SET results = processor_scores.results + 1";

const char kVersionTable[] = "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
const char kReadVersion[] = "SELECT MAX(version) FROM schema_version";
const char kWriteVersion[] = "INSERT INTO schema_version (version) VALUES (?)";

// The single-table layout of earlier servers, renamed aside and read into the new tables.
const char kSetAsideOldResults[] =
    "ALTER TABLE results RENAME TO results_old; DROP INDEX IF EXISTS results_by_profile;";
const char kCopyOldResults[] =
    "INSERT INTO results (id, claim_key, version, checksum, score, elapsed, processor, platform,"
    " os, created, profile_id) SELECT id, claim_key, version, '', score, elapsed, processor, '',"
    " '', created, profile_id FROM results_old;"
    "INSERT INTO result_documents (result_id, document) SELECT id, document FROM results_old;";
const char kOldDocuments[] =
    "SELECT id, document FROM results_old WHERE id > ? ORDER BY id LIMIT ?";
const char kUpdateMigrated[] =
    "UPDATE results SET checksum = ?, elapsed = ?, processor = ?, platform = ?, os = ?"
    " WHERE id = ?";
const char kDropOldResults[] = "DROP TABLE results_old";

const char kInsertResult[] =
    "INSERT INTO results (claim_key, version, checksum, score, elapsed, processor, platform, os,"
    " created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id";
const char kInsertDocument[] = "INSERT INTO result_documents (result_id, document) VALUES (?, ?)";
const char kInsertMetric[] =
    "INSERT INTO result_metrics (result_id, position, metric_id, name, value, ivalue)"
    " VALUES (?, ?, ?, ?, ?, ?)";
const char kInsertSection[] =
    "INSERT INTO result_sections (result_id, position, section_id, name, score, percent)"
    " VALUES (?, ?, ?, ?, ?, ?)";
const char kInsertBenchmark[] =
    "INSERT INTO result_benchmarks (result_id, section_position, position, benchmark_id, name,"
    " units) VALUES (?, ?, ?, ?, ?, ?)";
const char kInsertBenchmarkResult[] =
    "INSERT INTO benchmark_results (result_id, section_position, benchmark_position, position,"
    " threads, simd, rate, comment, score, percent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char kSelectResult[] =
    "SELECT r.claim_key, r.created, p.name, r.version, r.checksum, r.score, r.elapsed"
    " FROM results r LEFT JOIN profiles p ON p.id = r.profile_id WHERE r.id = ?";
const char kSelectMetrics[] =
    "SELECT metric_id, name, value, ivalue FROM result_metrics WHERE result_id = ?"
    " ORDER BY position";
const char kSelectSections[] =
    "SELECT section_id, name, score, percent FROM result_sections WHERE result_id = ?"
    " ORDER BY position";
const char kSelectBenchmarks[] =
    "SELECT section_position, benchmark_id, name, units FROM result_benchmarks"
    " WHERE result_id = ? ORDER BY section_position, position";
const char kSelectBenchmarkResults[] =
    "SELECT section_position, benchmark_position, threads, simd, rate, comment, score, percent"
    " FROM benchmark_results WHERE result_id = ?"
    " ORDER BY section_position, benchmark_position, position";
const char kSelectClaimInfo[] =
    "SELECT r.claim_key, p.name FROM results r LEFT JOIN profiles p ON p.id = r.profile_id"
    " WHERE r.id = ?";
const char kSelectDocument[] = "SELECT document FROM result_documents WHERE result_id = ?";
const char kCountResults[] = "SELECT COUNT(*) FROM results";

// Which conditions a search has. Each combination gets a statement of its own, so that every
// condition is one an index can serve (an "unset, or ..." condition serves none).
enum SearchPart : unsigned {
    kByProcessor = 1u << 0,
    kByProcessorExact = 1u << 1,
    kByPlatform = 1u << 2,
    kByOs = 1u << 3,
    kByVersion = 1u << 4,
    kByProfile = 1u << 5,
    kByMinScore = 1u << 6,
    kByMaxScore = 1u << 7,
    kOlderThan = 1u << 8,
    kNewerThan = 1u << 9,
    kDense = 1u << 10,     // the processor checked row by row: walked, or another field leads
    kCounting = 1u << 11,  // the bounded count, not the page
    // The field whose matching values' results are read through its index (else walked).
    kDrivePlatform = 1u << 12,
    kDriveOs = 1u << 13,
    kDriveVersion = 1u << 14,
    // The field's one matching value itself: its index gives the results in id order.
    kExactPlatform = 1u << 15,
    kExactOs = 1u << 16,
    kExactVersion = 1u << 17,
};
const unsigned kValueFields = kByProcessor | kByPlatform | kByOs | kByVersion;
const unsigned kWays = kDense | kDrivePlatform | kDriveOs | kDriveVersion | kExactPlatform |
                       kExactOs | kExactVersion;
const unsigned kIdBounds = kOlderThan | kNewerThan;
// Profile names are looked up for the page's rows only.
const char kSearchColumns[] =
    "SELECT r.id, r.score, r.created, r.version, r.processor, r.platform, r.os,"
    " (SELECT name FROM profiles p WHERE p.id = r.profile_id)";
// Counts that the processor table answers exactly, without reading results.
const char kCountAll[] = "SELECT COALESCE(SUM(results), 0) FROM processor_names";
const char kCountExactProcessor[] =
    "SELECT COALESCE(SUM(results), 0) FROM processor_names WHERE name = ?";
// Results of the processors matching a search, and of all processors.
const char kProcessorShare[] =
    "SELECT COALESCE(SUM(CASE WHEN %FOLD(name)% LIKE ? ESCAPE '\\' THEN results ELSE 0 END), 0),"
    " COALESCE(SUM(results), 0) FROM processor_names";
// The same for one field of listing_values, with how many values match and the first of them.
const char kValueShare[] =
    "SELECT COALESCE(SUM(CASE WHEN %FOLD(value)% LIKE ? ESCAPE '\\' THEN results ELSE 0 END), 0),"
    " COALESCE(SUM(results), 0),"
    " COALESCE(SUM(CASE WHEN %FOLD(value)% LIKE ? ESCAPE '\\' THEN 1 ELSE 0 END), 0),"
    " MIN(CASE WHEN %FOLD(value)% LIKE ? ESCAPE '\\' THEN value END)"
    " FROM listing_values WHERE field = ?";

const char kStandingOf[] = "SELECT processor, score FROM results WHERE id = ?";
const char kStandingSummary[] =
    "SELECT SUM(results), MIN(score), MAX(score), SUM(CASE WHEN score > ? THEN results ELSE 0 END)"
    " FROM processor_scores WHERE processor = ?";
// Bucket of each score: (score - min) * bins / width, width at least 1; the top score's bucket
// (bins) is folded into the last one by the caller.
const char kStandingHistogram[] =
    "SELECT ((score - ?) * ?) / ?, SUM(results) FROM processor_scores WHERE processor = ?"
    " GROUP BY 1";

const char kSelectProfileHash[] = "SELECT password_hash FROM profiles WHERE name = ?";
const char kSelectClaimTarget[] = "SELECT claim_key, profile_id FROM results WHERE id = ?";
const char kInsertProfile[] =
    "INSERT INTO profiles (name, password_hash, created) VALUES (?, ?, ?)"
    " ON CONFLICT (name) DO NOTHING RETURNING id";
const char kAttachProfile[] =
    "UPDATE results SET profile_id = (SELECT id FROM profiles WHERE name = ?)"
    " WHERE id = ? AND profile_id IS NULL RETURNING id";

// The shared counters of the limits, apart from the versioned schema: created where missing on
// every start, so that it joins any schema version. Its rows are short-lived windows.
const char kAttemptSchema[] =
    "CREATE TABLE IF NOT EXISTS attempt_windows ("
    " name TEXT PRIMARY KEY,"
    " ends BIGINT NOT NULL,"
    " amount BIGINT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS attempt_windows_by_end ON attempt_windows(ends);";
// Opens a window, adds to an open one or opens a new one in place of an ended one; the SET
// clauses all read the row as it was. %ROWS% is one "(?, ?, ?)" per name (name, end of a new
// window, amount), then come now and now.
const char kCountAttempts[] =
    "INSERT INTO attempt_windows (name, ends, amount) VALUES %ROWS%"
    " ON CONFLICT (name) DO UPDATE SET"
    " amount = CASE WHEN attempt_windows.ends <= ? THEN excluded.amount"
    "  ELSE attempt_windows.amount + excluded.amount END,"
    " ends = CASE WHEN attempt_windows.ends <= ? THEN excluded.ends ELSE attempt_windows.ends END"
    " RETURNING name, amount";
// Unused name slots repeat a name already asked for.
const char kAttemptCounts[] =
    "SELECT name, amount FROM attempt_windows WHERE name IN (?, ?, ?, ?) AND ends > ?";
const char kDropEndedAttempts[] = "DELETE FROM attempt_windows WHERE ends <= ?";
// Ended windows are deleted on every this-many-th count, through the index on their end.
const unsigned kCountsPerSweep = 64;

long long now() { return static_cast<long long>(std::time(nullptr)); }

// kCountAttempts for 1 .. kMaxAttemptNames names, made once.
std::vector<std::string> countAttemptStatements() {
    std::vector<std::string> statements;
    std::string rows = "(?, ?, ?)";
    for (size_t n = 1; n <= ResultStore::kMaxAttemptNames; ++n, rows += ", (?, ?, ?)") {
        std::string text = kCountAttempts;
        text.replace(text.find("%ROWS%"), 6, rows);
        statements.push_back(text);
    }
    return statements;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Fills %FOLD(column)% markers with the dialect's folding around the column.
std::string withFolding(std::string text, const SqlDialect& dialect) {
    for (size_t at = text.find("%FOLD("); at != std::string::npos; at = text.find("%FOLD(")) {
        const size_t close = text.find(")%", at);
        const std::string column = text.substr(at + 6, close - at - 6);
        text.replace(at, close + 2 - at, dialect.foldStart + column + dialect.foldEnd);
    }
    return text;
}

SqlValue real(double value) {
    return std::isnan(value) ? SqlValue::null() : SqlValue::of(value);
}

double realOf(const SqlRow& row, size_t column) {
    return row.isNull(column) ? std::nan("") : row.real(column);
}

std::string metricValue(const DocumentSummary& summary, int id) {
    for (const MetricSummary& metric : summary.metrics)
        if (metric.id == id) return metric.value;
    return std::string();
}

// A LIKE pattern matching `text` anywhere, ASCII letters lower-cased, wildcards escaped.
std::string containsPattern(const std::string& text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_') pattern += '\\';
        pattern += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return pattern + "%";
}

// Sessions handed out one caller at a time.
class SessionPool {
public:
    void add(std::unique_ptr<SqlSession> session) {
        std::lock_guard<std::mutex> guard(lock);
        idle.push_back(std::move(session));
    }
    // Null when none is freed within `waitMs` (every session waits on a stalled database).
    std::unique_ptr<SqlSession> take(int waitMs) {
        std::unique_lock<std::mutex> guard(lock);
        if (!freed.wait_for(guard, std::chrono::milliseconds(waitMs), [this] { return !idle.empty(); }))
            return nullptr;
        std::unique_ptr<SqlSession> session = std::move(idle.back());
        idle.pop_back();
        return session;
    }
    void give(std::unique_ptr<SqlSession> session) {
        {
            std::lock_guard<std::mutex> guard(lock);
            idle.push_back(std::move(session));
        }
        freed.notify_one();
    }

private:
    std::mutex lock;
    std::condition_variable freed;
    std::vector<std::unique_ptr<SqlSession>> idle;
};

// One writer at a time where the dialect writes serially, waited for up to a deadline. Built on
// a mutex and a condition variable, as the pool is: a timed mutex's clock-based lock is a call
// the thread checker cannot see, so it would take every release for a fault.
class WriteTurn {
public:
    // False when the turn did not come within `waitMs`.
    bool take(int waitMs) {
        std::unique_lock<std::mutex> guard(lock);
        if (!released.wait_for(guard, std::chrono::milliseconds(waitMs), [this] { return !taken; }))
            return false;
        taken = true;
        return true;
    }
    void give() {
        {
            std::lock_guard<std::mutex> guard(lock);
            taken = false;
        }
        released.notify_one();
    }

private:
    std::mutex lock;
    std::condition_variable released;
    bool taken = false;
};

// Gives the turn back on every way out of a write that took it.
class HeldTurn {
public:
    explicit HeldTurn(WriteTurn* turn) : turn(turn) {}
    ~HeldTurn() {
        if (turn) turn->give();
    }
    HeldTurn(const HeldTurn&) = delete;
    HeldTurn& operator=(const HeldTurn&) = delete;

private:
    WriteTurn* turn;
};

// Whether the last lookup on this thread failed; see ResultStore::lastLookupFailed.
thread_local bool lookupFailed = false;

// Stands in for a session when none is free in time: every call fails, as the database's would.
class NoSession : public SqlSession {
public:
    bool run(const char*, const std::vector<SqlValue>&, SqlRows*) override { return false; }
    bool runEach(const char*, const std::vector<std::vector<SqlValue>>&) override { return false; }
    bool script(const std::string&) override { return false; }
    std::string error() override { return "no database connection was free in time"; }
};

class Lease {
public:
    Lease(SessionPool* pool, int waitMs) : pool(pool), session(pool->take(waitMs)) {
        lookupFailed = false;
    }
    ~Lease() {
        if (session) pool->give(std::move(session));
    }
    SqlSession& operator*() { return *get(); }
    SqlSession* operator->() { return get(); }
    // A failed call made through this lease: the caller's "not found" is then "not available".
    bool failed(bool ok) {
        if (!ok) lookupFailed = true;
        return !ok;
    }

private:
    SqlSession* get() {
        static NoSession none;
        return session ? session.get() : &none;
    }
    SessionPool* pool;
    std::unique_ptr<SqlSession> session;
};

class SqlResultStore : public ResultStore {
public:
    SqlResultStore(const SqlDialect& dialect, const StoreDeadlines& deadlines)
        : dialect(dialect),
          deadlines(deadlines),
          schema(replaced(replaced(kSchema, "%ID%", dialect.idColumn), "%BLOB%", dialect.blobType)),
          processorShare(withFolding(kProcessorShare, dialect)),
          valueShare(withFolding(kValueShare, dialect)),
          countStatements(countAttemptStatements()) {}

    bool open(const SqlConnector& connect, int connections, std::string* error);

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
    bool countAttempts(const std::vector<std::string>& names, long long amount, int windowSeconds,
                       long long now, std::vector<long long>* totals) override;
    bool attemptCounts(const std::vector<std::string>& names, long long now,
                       std::vector<long long>* counts) override;
    bool lastLookupFailed() const override { return lookupFailed; }

private:
    // Runs `body` in one write transaction; commits when it returns true, else rolls back.
    bool write(const std::function<bool(SqlSession&)>& body, std::string* error);
    // One statement that writes, on its own (no transaction around it).
    bool writeOne(const char* sql, const std::vector<SqlValue>& params, SqlRows* rows);
    bool prepareSchema(SqlSession& session);
    bool migrateOldLayout(SqlSession& session);
    bool insertContent(SqlSession& session, int id, const DocumentSummary& summary);
    bool readContent(SqlSession& session, int id, DocumentSummary* summary);
    bool upgradeSearch(SqlSession& session);
    bool countListing(SqlSession& session, const DocumentSummary& summary);
    const char* searchStatement(unsigned parts);
    std::string buildSearch(unsigned parts) const;
    bool countMatches(SqlSession& session, const ResultFilter& filter, unsigned parts,
                      const std::vector<SqlValue>& params, long long* count);
    bool chooseDensity(SqlSession& session, const ResultFilter& filter, int limit, unsigned* parts,
                       long long* matches, std::vector<SqlValue>* params);
    ClaimOutcome claimIn(SqlSession& session, int id, int key, const std::string& profile,
                         const std::string& knownHash, const std::string& newHash);

    const SqlDialect& dialect;
    const StoreDeadlines deadlines;
    const std::string schema;
    const std::string processorShare;
    const std::string valueShare;
    std::mutex statementsLock;
    std::map<unsigned, std::string> statements;  // by SearchPart set; kept: sessions hold them
    const std::vector<std::string> countStatements;  // by number of names, from one
    SessionPool pool;
    WriteTurn writeTurn;  // taken only where the dialect writes serially
    std::atomic<unsigned> attemptsCounted{0};
};

bool SqlResultStore::open(const SqlConnector& connect, int connections, std::string* error) {
    for (int i = 0; i < connections; ++i) {
        std::unique_ptr<SqlSession> session = connect(error);
        if (!session) return false;
        pool.add(std::move(session));
    }
    std::string reason;
    if (write([this](SqlSession& session) {
            return prepareSchema(session) && session.script(kAttemptSchema);
        }, &reason))
        return true;
    if (error) *error = "cannot prepare the result tables: " + reason;
    return false;
}

bool SqlResultStore::write(const std::function<bool(SqlSession&)>& body, std::string* error) {
    if (dialect.serialWrites && !writeTurn.take(deadlines.statementMs)) {
        if (error) *error = "no write turn within the deadline";
        return false;
    }
    HeldTurn serial(dialect.serialWrites ? &writeTurn : nullptr);
    Lease session(&pool, deadlines.statementMs);
    if (!session->script(dialect.beginWrite)) {
        if (error) *error = session->error();
        return false;
    }
    if (body(*session) && session->script("COMMIT")) return true;
    if (error) *error = session->error();
    session->script("ROLLBACK");
    return false;
}

bool SqlResultStore::prepareSchema(SqlSession& session) {
    SqlRows version;
    if ((*dialect.startLock && !session.script(dialect.startLock)) ||
        !session.script(kVersionTable) || !session.run(kReadVersion, {}, &version))
        return false;
    const long long current = version.empty() || version[0].isNull(0) ? 0 : version[0].integer(0);
    if (current == kSchemaVersion) return true;
    if (current > kSchemaVersion) return false;  // made by a newer server: leave it alone
    SqlRows old;
    if (!session.run(dialect.tableExists, {SqlValue::of(std::string("results"))}, &old) ||
        old.empty())
        return false;
    if (current == 0) {
        const bool migrate = old[0].integer(0) > 0;
        if (migrate ? !migrateOldLayout(session) : !session.script(schema)) return false;
    }
    return (current >= 3 || upgradeSearch(session)) &&
           (current >= 4 || session.script(kStandingIndex)) && session.script(kValueTables) &&
           session.script(kFillValueTable) &&
           session.run(kWriteVersion, {SqlValue::of(kSchemaVersion)}, nullptr);
}

// From version 2: the tables and index that keep lists and standings from scanning results.
bool SqlResultStore::upgradeSearch(SqlSession& session) {
    return session.script(kSearchTables) && session.script(kSearchIndex) &&
           session.script(kFillSearchTables);
}

// Earlier servers kept one table: results with the document and a few columns. Its profiles
// table is kept as it is; each document is read again to fill the new tables.
bool SqlResultStore::migrateOldLayout(SqlSession& session) {
    const std::string withoutProfiles = schema.substr(schema.find("CREATE TABLE results"));
    if (!session.script(kSetAsideOldResults) || !session.script(withoutProfiles) ||
        !session.script(kCopyOldResults) ||
        (*dialect.afterExplicitIds && !session.script(dialect.afterExplicitIds)))
        return false;
    long long last = 0;
    for (;;) {
        SqlRows batch;
        if (!session.run(kOldDocuments, {SqlValue::of(last), SqlValue::of(kMigrationBatch)}, &batch))
            return false;
        if (batch.empty()) break;
        for (const SqlRow& row : batch) {
            last = row.integer(0);
            DocumentSummary summary;
            // A document that no longer reads keeps its listing and gets no content rows.
            if (!summarizeDocument(row.text(1), &summary, nullptr)) continue;
            const int id = static_cast<int>(last);
            if (!session.run(kUpdateMigrated,
                             {SqlValue::of(summary.checksum), real(summary.elapsed),
                              SqlValue::of(metricValue(summary, kProcessorMetric)),
                              SqlValue::of(metricValue(summary, kPlatformMetric)),
                              SqlValue::of(metricValue(summary, kOsMetric)), SqlValue::of(id)},
                             nullptr) ||
                !insertContent(session, id, summary))
                return false;
        }
    }
    return session.script(kDropOldResults);
}

bool SqlResultStore::addResult(const std::string& document, const DocumentSummary& summary,
                               int key, int* id, std::string* error) {
    return write([&](SqlSession& session) {
        SqlRows inserted;
        if (!session.run(kInsertResult,
                         {SqlValue::of(key), SqlValue::of(summary.version),
                          SqlValue::of(summary.checksum), SqlValue::of(summary.score),
                          real(summary.elapsed),
                          SqlValue::of(metricValue(summary, kProcessorMetric)),
                          SqlValue::of(metricValue(summary, kPlatformMetric)),
                          SqlValue::of(metricValue(summary, kOsMetric)), SqlValue::of(now())},
                         &inserted) ||
            inserted.empty())
            return false;
        const long long rowId = inserted[0].integer(0);
        if (rowId <= 0 || rowId > INT_MAX) return false;  // result numbers are 32-bit on the wire
        *id = static_cast<int>(rowId);
        return session.run(kInsertDocument, {SqlValue::of(*id), SqlValue::blob(document)},
                           nullptr) &&
               countListing(session, summary) && insertContent(session, *id, summary);
    }, error);
}

// Counts the result beside it: its processor, its score among the processor's, its listed values.
bool SqlResultStore::countListing(SqlSession& session, const DocumentSummary& summary) {
    const SqlValue processor = SqlValue::of(metricValue(summary, kProcessorMetric));
    return session.run(kCountProcessor, {processor}, nullptr) &&
           session.run(kCountScore, {processor, SqlValue::of(summary.score)}, nullptr) &&
           session.run(kCountValues,
                       {SqlValue::of(metricValue(summary, kPlatformMetric)),
                        SqlValue::of(metricValue(summary, kOsMetric)),
                        SqlValue::of(summary.version)},
                       nullptr);
}

// Each table's rows go in one batch: a document's hundreds of rows cost four round trips.
bool SqlResultStore::insertContent(SqlSession& session, int id, const DocumentSummary& summary) {
    std::vector<std::vector<SqlValue>> metrics, sections, benchmarks, results;
    for (size_t m = 0; m < summary.metrics.size(); ++m) {
        const MetricSummary& metric = summary.metrics[m];
        metrics.push_back({SqlValue::of(id), SqlValue::of(static_cast<int>(m)),
                           SqlValue::of(metric.id), SqlValue::of(metric.name),
                           SqlValue::of(metric.value),
                           SqlValue::of(static_cast<long long>(metric.ivalue))});
    }
    for (size_t s = 0; s < summary.sections.size(); ++s) {
        const SectionSummary& section = summary.sections[s];
        const SqlValue sp = SqlValue::of(static_cast<int>(s));
        sections.push_back({SqlValue::of(id), sp, SqlValue::of(section.id),
                            SqlValue::of(section.name), SqlValue::of(section.score),
                            SqlValue::of(section.percent)});
        for (size_t b = 0; b < section.benchmarks.size(); ++b) {
            const BenchmarkSummary& benchmark = section.benchmarks[b];
            const SqlValue bp = SqlValue::of(static_cast<int>(b));
            benchmarks.push_back({SqlValue::of(id), sp, bp, SqlValue::of(benchmark.id),
                                  SqlValue::of(benchmark.name), SqlValue::of(benchmark.units)});
            for (size_t r = 0; r < benchmark.results.size(); ++r) {
                const ResultSummary& result = benchmark.results[r];
                results.push_back({SqlValue::of(id), sp, bp, SqlValue::of(static_cast<int>(r)),
                                   SqlValue::of(result.threads), SqlValue::of(result.simd ? 1 : 0),
                                   real(result.rate), SqlValue::of(result.comment),
                                   SqlValue::of(result.score), SqlValue::of(result.percent)});
            }
        }
    }
    return session.runEach(kInsertMetric, metrics) && session.runEach(kInsertSection, sections) &&
           session.runEach(kInsertBenchmark, benchmarks) &&
           session.runEach(kInsertBenchmarkResult, results);
}

bool SqlResultStore::findResult(int id, StoredResult* result) {
    Lease session(&pool, deadlines.statementMs);
    SqlRows rows;
    if (session.failed(session->run(kSelectResult, {SqlValue::of(id)}, &rows)) || rows.empty())
        return false;
    const SqlRow& row = rows[0];
    StoredResult found;
    found.id = id;
    found.key = static_cast<int>(row.integer(0));
    found.created = row.integer(1);
    found.profile = row.isNull(2) ? std::string() : row.text(2);
    found.summary.version = row.text(3);
    found.summary.checksum = row.text(4);
    found.summary.score = static_cast<int>(row.integer(5));
    found.summary.elapsed = realOf(row, 6);
    if (session.failed(readContent(*session, id, &found.summary))) return false;
    *result = std::move(found);
    return true;
}

bool SqlResultStore::readContent(SqlSession& session, int id, DocumentSummary* summary) {
    const std::vector<SqlValue> key = {SqlValue::of(id)};
    SqlRows metrics, sections, benchmarks, results;
    if (!session.run(kSelectMetrics, key, &metrics) ||
        !session.run(kSelectSections, key, &sections) ||
        !session.run(kSelectBenchmarks, key, &benchmarks) ||
        !session.run(kSelectBenchmarkResults, key, &results))
        return false;
    for (const SqlRow& row : metrics) {
        MetricSummary metric;
        metric.id = static_cast<int>(row.integer(0));
        metric.name = row.text(1);
        metric.value = row.text(2);
        metric.ivalue = static_cast<unsigned long long>(row.integer(3));
        summary->metrics.push_back(metric);
    }
    for (const SqlRow& row : sections) {
        SectionSummary section;
        section.id = static_cast<int>(row.integer(0));
        section.name = row.text(1);
        section.score = static_cast<int>(row.integer(2));
        section.percent = static_cast<int>(row.integer(3));
        summary->sections.push_back(section);
    }
    // Rows come ordered by position, so appending rebuilds each list in document order.
    std::vector<SectionSummary>& all = summary->sections;
    for (const SqlRow& row : benchmarks) {
        const size_t s = static_cast<size_t>(row.integer(0));
        if (s >= all.size()) return false;
        BenchmarkSummary benchmark;
        benchmark.id = static_cast<int>(row.integer(1));
        benchmark.name = row.text(2);
        benchmark.units = static_cast<int>(row.integer(3));
        all[s].benchmarks.push_back(benchmark);
    }
    for (const SqlRow& row : results) {
        const size_t s = static_cast<size_t>(row.integer(0));
        const size_t b = static_cast<size_t>(row.integer(1));
        if (s >= all.size() || b >= all[s].benchmarks.size()) return false;
        ResultSummary result;
        result.threads = static_cast<int>(row.integer(2));
        result.simd = row.integer(3) != 0;
        result.rate = realOf(row, 4);
        result.comment = row.text(5);
        result.score = static_cast<int>(row.integer(6));
        result.percent = static_cast<int>(row.integer(7));
        all[s].benchmarks[b].results.push_back(result);
    }
    return true;
}

bool SqlResultStore::findClaimInfo(int id, int* key, std::string* profile) {
    Lease session(&pool, deadlines.statementMs);
    SqlRows rows;
    if (session.failed(session->run(kSelectClaimInfo, {SqlValue::of(id)}, &rows)) || rows.empty())
        return false;
    *key = static_cast<int>(rows[0].integer(0));
    *profile = rows[0].isNull(1) ? std::string() : rows[0].text(1);
    return true;
}

bool SqlResultStore::findDocument(int id, std::string* document) {
    Lease session(&pool, deadlines.statementMs);
    SqlRows rows;
    if (session.failed(session->run(kSelectDocument, {SqlValue::of(id)}, &rows)) || rows.empty())
        return false;
    *document = rows[0].text(0);
    return true;
}

// The parts of `filter` and their parameters, in the order buildSearch writes them.
unsigned searchParts(const ResultFilter& filter, bool bounds, std::vector<SqlValue>* params) {
    unsigned parts = 0;
    auto add = [&](unsigned part, SqlValue value) {
        parts |= part;
        params->push_back(std::move(value));
    };
    if (!filter.processor.empty())
        add(filter.processorExact ? kByProcessorExact : kByProcessor,
            SqlValue::of(filter.processorExact ? filter.processor : containsPattern(filter.processor)));
    if (!filter.platform.empty()) add(kByPlatform, SqlValue::of(containsPattern(filter.platform)));
    if (!filter.os.empty()) add(kByOs, SqlValue::of(containsPattern(filter.os)));
    if (!filter.version.empty()) add(kByVersion, SqlValue::of(containsPattern(filter.version)));
    if (!filter.profile.empty()) add(kByProfile, SqlValue::of(filter.profile));
    if (filter.minScore >= 0) add(kByMinScore, SqlValue::of(filter.minScore));
    if (filter.maxScore >= 0) add(kByMaxScore, SqlValue::of(filter.maxScore));
    if (bounds && filter.olderThan > 0) add(kOlderThan, SqlValue::of(filter.olderThan));
    if (bounds && filter.newerThan > 0) add(kNewerThan, SqlValue::of(filter.newerThan));
    return parts;
}

std::string SqlResultStore::buildSearch(unsigned parts) const {
    const std::string fold = dialect.foldStart, unfold = dialect.foldEnd;
    auto like = [&](const char* column) {
        return fold + column + unfold + " LIKE ? ESCAPE '\\'";
    };
    std::vector<std::string> conditions;
    // Dense: a condition no index serves, so that the planner walks the ids (see the dialects).
    if (parts & kByProcessor)
        conditions.push_back(parts & kDense ? withFolding(dialect.denseProcessor, dialect)
                                            : "r.processor IN (SELECT name FROM processor_names"
                                              " WHERE " + like("name") + ")");
    if (parts & kByProcessorExact) conditions.push_back("r.processor = ?");
    // A field's matching values first, so that its index serves the search.
    auto valueIn = [&](const char* field, const char* column) {
        return std::string(column) + " IN (SELECT value FROM listing_values WHERE field = '" +
               field + "' AND " + like("value") + ")";
    };
    if (parts & kByPlatform)
        conditions.push_back(parts & kExactPlatform   ? "r.platform = ?"
                             : parts & kDrivePlatform ? valueIn("platform", "r.platform")
                                                      : like("r.platform"));
    if (parts & kByOs)
        conditions.push_back(parts & kExactOs    ? "r.os = ?"
                             : parts & kDriveOs ? valueIn("os", "r.os")
                                                : like("r.os"));
    if (parts & kByVersion)
        conditions.push_back(parts & kExactVersion   ? "r.version = ?"
                             : parts & kDriveVersion ? valueIn("version", "r.version")
                                                     : like("r.version"));
    if (parts & kByProfile)
        conditions.push_back("r.profile_id = (SELECT id FROM profiles WHERE name = ?)");
    if (parts & kByMinScore) conditions.push_back("r.score >= ?");
    if (parts & kByMaxScore) conditions.push_back("r.score <= ?");
    if (parts & kOlderThan) conditions.push_back("r.id < ?");
    if (parts & kNewerThan) conditions.push_back("r.id > ?");
    std::string where;
    for (const std::string& condition : conditions)
        where += (where.empty() ? " WHERE " : " AND ") + condition;
    if (parts & kCounting)
        return "SELECT COUNT(*) FROM (SELECT 1 FROM results r" + where + " LIMIT " +
               std::to_string(kCountBound + 1) + ") bounded";
    return kSearchColumns + std::string(" FROM results r") + where + " ORDER BY r.id " +
           (parts & kNewerThan ? "ASC" : "DESC") + " LIMIT ? OFFSET ?";
}

const char* SqlResultStore::searchStatement(unsigned parts) {
    std::lock_guard<std::mutex> guard(statementsLock);
    auto found = statements.find(parts);
    if (found == statements.end()) found = statements.emplace(parts, buildSearch(parts)).first;
    return found->second.c_str();
}

// Up to kCountBound + 1 matches of the filter (without its id bounds). An unfiltered list and
// a processor named exactly are counted by the processor table (as is a processor search alone,
// by chooseDensity); the rest stop at the bound.
bool SqlResultStore::countMatches(SqlSession& session, const ResultFilter& filter, unsigned parts,
                                  const std::vector<SqlValue>& params, long long* count) {
    SqlRows rows;
    const unsigned filters = parts & ~(kIdBounds | kWays);
    const bool ok =
        filters == 0 ? session.run(kCountAll, {}, &rows)
        : filters == kByProcessorExact
            ? session.run(kCountExactProcessor, {SqlValue::of(filter.processor)}, &rows)
            : session.run(searchStatement(filters | kCounting), params, &rows);
    if (!ok || rows.empty()) return false;
    *count = rows[0].integer(0);
    return true;
}

// A search on processors, platforms, systems or versions reads the results of its rarest field's
// matching values through that field's index and sorts them, or walks all results newest first
// until the page is full: the first costs the number of those results, the second the page size
// times (all results / matches). The cheaper way is taken, and the other fields are checked row
// by row. *matches is the rarest field's count of results: the exact count where that field is
// the only filter, and 0 when none of its values match (then nothing does).
// Where the walk would be taken but a field matches one value only, that value's index gives the
// results newest first, and never more of them than the walk would read: it is used instead, the
// value itself in place of the field's pattern in `params` (the page's, in searchParts' order).
bool SqlResultStore::chooseDensity(SqlSession& session, const ResultFilter& filter, int limit,
                                   unsigned* parts, long long* matches,
                                   std::vector<SqlValue>* params) {
    struct Field {
        unsigned part, drive, exact;
        const char* name;  // in listing_values; null: the processor
        const std::string& pattern;
        long long share;
        std::string first;
    };
    Field fields[] = {
        {kByProcessor, 0, 0, nullptr, filter.processor, 0, {}},
        {kByPlatform, kDrivePlatform, kExactPlatform, "platform", filter.platform, 0, {}},
        {kByOs, kDriveOs, kExactOs, "os", filter.os, 0, {}},
        {kByVersion, kDriveVersion, kExactVersion, "version", filter.version, 0, {}}};
    Field* rarest = nullptr;
    Field* ordered = nullptr;  // the rarest field with one value
    long long total = 0;
    for (Field& field : fields) {
        if (!(*parts & field.part)) continue;
        SqlRows rows;
        const SqlValue pattern = SqlValue::of(containsPattern(field.pattern));
        const SqlValue name = SqlValue::of(std::string(field.name ? field.name : ""));
        const bool ok = field.name
                            ? session.run(valueShare.c_str(), {pattern, pattern, pattern, name}, &rows)
                            : session.run(processorShare.c_str(), {pattern}, &rows);
        if (!ok || rows.empty()) return false;
        field.share = rows[0].integer(0);
        total = rows[0].integer(1);
        if (field.name && rows[0].integer(2) == 1) {
            field.first = rows[0].text(3);
            if (!ordered || field.share < ordered->share) ordered = &field;
        }
        if (!rarest || field.share < rarest->share) rarest = &field;
    }
    if (!rarest) return true;
    *matches = rarest->share;
    const double share = static_cast<double>(rarest->share);
    const bool walk = share * share > 0.25 * (limit + 1) * static_cast<double>(total);
    if ((*parts & kByProcessor) && (walk || rarest->part != kByProcessor)) *parts |= kDense;
    if (!walk) {
        *parts |= rarest->drive;
    } else if (ordered) {
        *parts |= ordered->exact;
        size_t at = (*parts & (kByProcessor | kByProcessorExact)) ? 1 : 0;
        for (const Field* field = fields + 1; field != ordered; ++field)
            if (*parts & field->part) ++at;
        (*params)[at] = SqlValue::of(ordered->first);
    }
    return true;
}

bool SqlResultStore::search(const ResultFilter& filter, long long offset, int limit,
                            ResultPage* page, std::string* error) {
    if (offset < 0 || limit < 1 || limit > 1000 || filter.olderThan < 0 || filter.newerThan < 0) {
        if (error) *error = "offset or limit out of range";
        return false;
    }
    std::vector<SqlValue> countParams, params;
    searchParts(filter, false, &countParams);
    unsigned parts = searchParts(filter, true, &params);
    Lease session(&pool, deadlines.statementMs);
    long long count = 0;
    SqlRows rows;
    bool ok = chooseDensity(*session, filter, limit, &parts, &count, &params);
    // A search that no processor, platform, system or version matches (a typing error, mostly)
    // has no results: asking the results for them would walk the whole table. One of these
    // fields alone is counted by its values.
    const unsigned filters = parts & ~(kIdBounds | kWays);
    const bool none = ok && (filters & kValueFields) && count == 0;
    const bool single = (filters & ~kValueFields) == 0 && filters != 0 &&
                        (filters & (filters - 1)) == 0;
    ok = ok && (none || single || countMatches(*session, filter, parts, countParams, &count));
    params.push_back(SqlValue::of(limit + 1));  // one more tells whether another page follows
    params.push_back(SqlValue::of(offset));
    ok = ok && (none || session->run(searchStatement(parts), params, &rows));
    if (session.failed(ok)) {
        if (error) *error = session->error();
        return false;
    }
    page->total = std::min(count, kCountBound + 1);
    page->totalExact = count <= kCountBound;
    page->more = rows.size() > static_cast<size_t>(limit);
    if (page->more) rows.pop_back();
    if (parts & kNewerThan) std::reverse(rows.begin(), rows.end());
    page->results.clear();
    for (const SqlRow& row : rows) {
        ResultListing item;
        item.id = static_cast<int>(row.integer(0));
        item.score = static_cast<int>(row.integer(1));
        item.created = row.integer(2);
        item.version = row.text(3);
        item.processor = row.text(4);
        item.platform = row.text(5);
        item.os = row.text(6);
        item.profile = row.isNull(7) ? std::string() : row.text(7);
        page->results.push_back(item);
    }
    return true;
}

bool SqlResultStore::processorStanding(int id, int bins, ProcessorStanding* standing) {
    if (bins < 1 || bins > 1000) return false;
    Lease session(&pool, deadlines.statementMs);
    SqlRows of, summary, buckets;
    if (session.failed(session->run(kStandingOf, {SqlValue::of(id)}, &of)) || of.empty())
        return false;
    const SqlValue processor = SqlValue::of(of[0].text(0));
    const long long score = of[0].integer(1);
    if (session.failed(session->run(kStandingSummary, {SqlValue::of(score), processor}, &summary)) ||
        summary.empty())
        return false;
    ProcessorStanding result;
    result.count = summary[0].integer(0);
    result.minScore = static_cast<int>(summary[0].integer(1));
    result.maxScore = static_cast<int>(summary[0].integer(2));
    result.rank = summary[0].integer(3) + 1;
    const long long width = std::max(1LL, static_cast<long long>(result.maxScore) - result.minScore);
    if (!session->run(kStandingHistogram,
                      {SqlValue::of(static_cast<long long>(result.minScore)),
                       SqlValue::of(bins), SqlValue::of(width), processor},
                      &buckets)) {
        session.failed(false);
        return false;
    }
    result.histogram.assign(bins, 0);
    for (const SqlRow& row : buckets) {
        const long long bin = std::min<long long>(std::max(0LL, row.integer(0)), bins - 1);
        result.histogram[bin] += row.integer(1);
    }
    result.resultBin = static_cast<int>(std::min<long long>((score - result.minScore) * bins / width,
                                                            bins - 1));
    *standing = std::move(result);
    return true;
}

bool SqlResultStore::findProfileHash(const std::string& profile, std::string* passwordHash) {
    Lease session(&pool, deadlines.statementMs);
    SqlRows rows;
    if (session.failed(session->run(kSelectProfileHash, {SqlValue::of(profile)}, &rows)) ||
        rows.empty())
        return false;
    *passwordHash = rows[0].text(0);
    return true;
}

ClaimOutcome SqlResultStore::claim(int id, int key, const std::string& profile,
                                   const std::string& knownHash, const std::string& newHash) {
    ClaimOutcome outcome = ClaimOutcome::kFailed;
    const bool committed = write([&](SqlSession& session) {
        outcome = claimIn(session, id, key, profile, knownHash, newHash);
        return outcome == ClaimOutcome::kClaimed;
    }, nullptr);
    if (outcome == ClaimOutcome::kClaimed && !committed) return ClaimOutcome::kFailed;
    return outcome;
}

ClaimOutcome SqlResultStore::claimIn(SqlSession& session, int id, int key,
                                     const std::string& profile, const std::string& knownHash,
                                     const std::string& newHash) {
    SqlRows target, existing, created, attached;
    if (!session.run(kSelectClaimTarget, {SqlValue::of(id)}, &target)) return ClaimOutcome::kFailed;
    if (target.empty()) return ClaimOutcome::kUnknownResult;
    if (target[0].integer(0) != key) return ClaimOutcome::kWrongKey;
    if (!target[0].isNull(1)) return ClaimOutcome::kAlreadyClaimed;
    if (!session.run(kSelectProfileHash, {SqlValue::of(profile)}, &existing))
        return ClaimOutcome::kFailed;
    const bool exists = !existing.empty();
    if (exists ? existing[0].text(0) != knownHash : !knownHash.empty())
        return ClaimOutcome::kProfileChanged;
    if (!exists) {
        if (newHash.empty() ||
            !session.run(kInsertProfile,
                         {SqlValue::of(profile), SqlValue::of(newHash), SqlValue::of(now())},
                         &created))
            return ClaimOutcome::kFailed;
        // Another claim created the profile since it was looked up.
        if (created.empty()) return ClaimOutcome::kProfileChanged;
    }
    if (!session.run(kAttachProfile, {SqlValue::of(profile), SqlValue::of(id)}, &attached))
        return ClaimOutcome::kFailed;
    return attached.size() == 1 ? ClaimOutcome::kClaimed : ClaimOutcome::kAlreadyClaimed;
}

long long SqlResultStore::resultCount() {
    Lease session(&pool, deadlines.statementMs);
    SqlRows rows;
    return !session.failed(session->run(kCountResults, {}, &rows)) && !rows.empty()
               ? rows[0].integer(0)
               : -1;
}

bool SqlResultStore::writeOne(const char* sql, const std::vector<SqlValue>& params,
                              SqlRows* rows) {
    if (dialect.serialWrites && !writeTurn.take(deadlines.statementMs)) {
        lookupFailed = true;
        return false;
    }
    HeldTurn serial(dialect.serialWrites ? &writeTurn : nullptr);
    Lease session(&pool, deadlines.statementMs);
    return !session.failed(session->run(sql, params, rows));
}

// One name twice in a statement is an error on PostgreSQL (a row changed twice), so it is refused
// here for both engines alike.
bool SqlResultStore::countAttempts(const std::vector<std::string>& names, long long amount,
                                   int windowSeconds, long long now,
                                   std::vector<long long>* totals) {
    if (names.empty() || names.size() > kMaxAttemptNames) return false;
    std::vector<SqlValue> params;
    for (size_t i = 0; i < names.size(); ++i) {
        if (std::find(names.begin(), names.begin() + i, names[i]) != names.begin() + i) return false;
        params.insert(params.end(), {SqlValue::of(names[i]), SqlValue::of(now + windowSeconds),
                                     SqlValue::of(amount)});
    }
    params.push_back(SqlValue::of(now));
    params.push_back(SqlValue::of(now));
    SqlRows rows;
    if (!writeOne(countStatements[names.size() - 1].c_str(), params, &rows) ||
        rows.size() != names.size())
        return false;
    totals->assign(names.size(), 0);
    for (const SqlRow& row : rows)  // RETURNING keeps no order
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == row.text(0)) (*totals)[i] = row.integer(1);
    // A failed sweep is left to the next one: the count itself stands.
    if (attemptsCounted.fetch_add(1, std::memory_order_relaxed) % kCountsPerSweep == 0)
        writeOne(kDropEndedAttempts, {SqlValue::of(now)}, nullptr);
    return true;
}

bool SqlResultStore::attemptCounts(const std::vector<std::string>& names, long long now,
                                   std::vector<long long>* counts) {
    if (names.empty() || names.size() > kMaxAttemptNames) return false;
    std::vector<SqlValue> params;
    for (size_t i = 0; i < kMaxAttemptNames; ++i)
        params.push_back(SqlValue::of(names[std::min(i, names.size() - 1)]));
    params.push_back(SqlValue::of(now));
    Lease session(&pool, deadlines.statementMs);
    SqlRows rows;
    if (session.failed(session->run(kAttemptCounts, params, &rows))) return false;
    counts->assign(names.size(), 0);
    for (const SqlRow& row : rows)
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == row.text(0)) (*counts)[i] = row.integer(1);
    return true;
}

}  // namespace

std::string listingCountsFromResults() {
    return std::string("DELETE FROM processor_names; DELETE FROM processor_scores;"
                       " DELETE FROM listing_values;") +
           kFillSearchTables + kFillValueTable;
}

const SqlDialect& sqliteDialect() {
    static const SqlDialect dialect = {
        "INTEGER PRIMARY KEY AUTOINCREMENT",
        "BLOB",
        "BEGIN IMMEDIATE",
        "",
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
        "",
        "",  // SQLite's LIKE ignores the case of ASCII letters itself
        "",  // AUTOINCREMENT follows the highest id inserted
        true,
        // One LIKE a row: SQLite walks the ids newest first, as nothing else serves the order.
        "%FOLD(r.processor)% LIKE ? ESCAPE '\\'",
    };
    return dialect;
}

const SqlDialect& postgresqlDialect() {
    static const SqlDialect dialect = {
        "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY",
        "BYTEA",
        "BEGIN",
        "SELECT pg_advisory_xact_lock(7262011)",
        "SELECT COUNT(*) FROM information_schema.tables"
        " WHERE table_schema = current_schema() AND table_name = ?",
        // Under the "C" collation lower() folds ASCII letters only, as SQLite's LIKE does,
        // whatever the database's own locale (and it is ten times cheaper than translate()).
        "lower(",
        " COLLATE \"C\")",
        "SELECT setval(pg_get_serial_sequence('results', 'id'), MAX(id)) FROM results"
        " HAVING MAX(id) IS NOT NULL",
        false,
        // The matching names once, as an array: PostgreSQL cannot estimate a pattern on rows or
        // names, and with these it sorts every match or joins name by name; with an array of an
        // expression it walks the primary key backwards and stops at the page's end.
        "(r.processor || '') = ANY (ARRAY(SELECT name FROM processor_names"
        " WHERE %FOLD(name)% LIKE ? ESCAPE '\\'))",
    };
    return dialect;
}

std::unique_ptr<ResultStore> openSqlResultStore(const SqlDialect& dialect,
                                                const SqlConnector& connect, int connections,
                                                const StoreDeadlines& deadlines,
                                                std::string* error) {
    std::unique_ptr<SqlResultStore> store(new SqlResultStore(dialect, deadlines));
    if (!store->open(connect, connections, error)) return nullptr;
    return std::unique_ptr<ResultStore>(std::move(store));
}

}  // namespace zephyrant
