// The result store over an SQL connection: schema, migration of the single-table layout, and
// the statements of every operation, shared by the SQLite and PostgreSQL engines.
#include "server/store/sql_result_store.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <vector>

namespace zephyrant {
namespace {

const int kSchemaVersion = 2;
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

// The search's condition; %FOLD(x)% lower-cases column x for LIKE, as the dialect says. Every
// filter is a bound pair (the filter itself, its LIKE pattern) that is inert when empty.
const char kSearchFrom[] =
    " FROM results r"
    " WHERE (? = '' OR %FOLD(r.processor)% LIKE ? ESCAPE '\\')"
    " AND (? = '' OR %FOLD(r.platform)% LIKE ? ESCAPE '\\')"
    " AND (? = '' OR %FOLD(r.os)% LIKE ? ESCAPE '\\')"
    " AND (? = '' OR %FOLD(r.version)% LIKE ? ESCAPE '\\')"
    " AND (? = '' OR r.profile_id = (SELECT id FROM profiles WHERE name = ?))"
    " AND (? < 0 OR r.score >= ?) AND (? < 0 OR r.score <= ?)";
// Counting needs no profile names: the join is only for the page's rows.
const char kSearchColumns[] =
    "SELECT r.id, r.score, r.created, r.version, r.processor, r.platform, r.os,"
    " (SELECT name FROM profiles p WHERE p.id = r.profile_id)";
const char kSearchOrder[] = " ORDER BY r.id DESC LIMIT ? OFFSET ?";

const char kStandingOf[] = "SELECT processor, score FROM results WHERE id = ?";
const char kStandingSummary[] =
    "SELECT COUNT(*), MIN(score), MAX(score), SUM(CASE WHEN score > ? THEN 1 ELSE 0 END)"
    " FROM results WHERE processor = ?";
// Bucket of each score: (score - min) * bins / width, width at least 1; the top score's bucket
// (bins) is folded into the last one by the caller.
const char kStandingHistogram[] =
    "SELECT ((score - ?) * ?) / ?, COUNT(*) FROM results WHERE processor = ? GROUP BY 1";

const char kSelectProfileHash[] = "SELECT password_hash FROM profiles WHERE name = ?";
const char kSelectClaimTarget[] = "SELECT claim_key, profile_id FROM results WHERE id = ?";
const char kInsertProfile[] =
    "INSERT INTO profiles (name, password_hash, created) VALUES (?, ?, ?)"
    " ON CONFLICT (name) DO NOTHING RETURNING id";
const char kAttachProfile[] =
    "UPDATE results SET profile_id = (SELECT id FROM profiles WHERE name = ?)"
    " WHERE id = ? AND profile_id IS NULL RETURNING id";

long long now() { return static_cast<long long>(std::time(nullptr)); }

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
          searchPage(std::string(kSearchColumns) + withFolding(kSearchFrom, dialect) + kSearchOrder),
          searchCount("SELECT COUNT(*)" + withFolding(kSearchFrom, dialect)) {}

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
    bool lastLookupFailed() const override { return lookupFailed; }

private:
    // Runs `body` in one write transaction; commits when it returns true, else rolls back.
    bool write(const std::function<bool(SqlSession&)>& body, std::string* error);
    bool prepareSchema(SqlSession& session);
    bool migrateOldLayout(SqlSession& session);
    bool insertContent(SqlSession& session, int id, const DocumentSummary& summary);
    bool readContent(SqlSession& session, int id, DocumentSummary* summary);
    std::vector<SqlValue> searchParameters(const ResultFilter& filter);
    ClaimOutcome claimIn(SqlSession& session, int id, int key, const std::string& profile,
                         const std::string& knownHash, const std::string& newHash);

    const SqlDialect& dialect;
    const StoreDeadlines deadlines;
    const std::string schema;
    const std::string searchPage;
    const std::string searchCount;
    SessionPool pool;
    WriteTurn writeTurn;  // taken only where the dialect writes serially
};

bool SqlResultStore::open(const SqlConnector& connect, int connections, std::string* error) {
    for (int i = 0; i < connections; ++i) {
        std::unique_ptr<SqlSession> session = connect(error);
        if (!session) return false;
        pool.add(std::move(session));
    }
    std::string reason;
    if (write([this](SqlSession& session) { return prepareSchema(session); }, &reason)) return true;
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
    const bool migrate = old[0].integer(0) > 0;
    if (migrate ? !migrateOldLayout(session) : !session.script(schema)) return false;
    return session.run(kWriteVersion, {SqlValue::of(kSchemaVersion)}, nullptr);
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
               insertContent(session, *id, summary);
    }, error);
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

std::vector<SqlValue> SqlResultStore::searchParameters(const ResultFilter& filter) {
    std::vector<SqlValue> params;
    for (const std::string* text : {&filter.processor, &filter.platform, &filter.os,
                                    &filter.version}) {
        params.push_back(SqlValue::of(*text));
        params.push_back(SqlValue::of(containsPattern(*text)));
    }
    params.push_back(SqlValue::of(filter.profile));
    params.push_back(SqlValue::of(filter.profile));
    for (int bound : {filter.minScore, filter.maxScore}) {
        params.push_back(SqlValue::of(bound));
        params.push_back(SqlValue::of(bound));
    }
    return params;
}

bool SqlResultStore::search(const ResultFilter& filter, long long offset, int limit,
                            ResultPage* page, std::string* error) {
    if (offset < 0 || limit < 1 || limit > 1000) {
        if (error) *error = "offset or limit out of range";
        return false;
    }
    std::vector<SqlValue> params = searchParameters(filter);
    Lease session(&pool, deadlines.statementMs);
    SqlRows count, rows;
    bool ok = session->run(searchCount.c_str(), params, &count) && !count.empty();
    params.push_back(SqlValue::of(limit));
    params.push_back(SqlValue::of(offset));
    ok = ok && session->run(searchPage.c_str(), params, &rows);
    if (session.failed(ok)) {
        if (error) *error = session->error();
        return false;
    }
    page->total = count[0].integer(0);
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

}  // namespace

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
