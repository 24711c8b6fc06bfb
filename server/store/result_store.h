// The result server's storage interface: results with their sections, benchmarks, results and
// system metrics in tables of their own, keys and profiles. Engines: SQLite (the embedded
// default) and PostgreSQL; tests also have an in-memory fake.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/document_summary.h"
#include "server/store/sql_session.h"

namespace zephyrant {

// One stored result, as the pages and the API need it: no document parsing needed.
struct StoredResult {
    int id = 0;
    int key = 0;
    long long created = 0;   // seconds since the epoch
    std::string profile;     // empty while unclaimed
    DocumentSummary summary; // version, checksum, score, elapsed, metrics, sections (from tables)
};

// What a listing shows of a result.
struct ResultListing {
    int id = 0;
    int score = 0;
    long long created = 0;
    std::string version;
    std::string processor;   // metric 6
    std::string platform;    // metric 1
    std::string os;          // metric 3 (operating system)
    std::string profile;
};

// A search. Text filters match a case-insensitive substring (empty: no filter); score bounds
// are inclusive (negative: no bound). Results come newest first (highest id first); the id is
// the only ordering key, so pages by key never skip or repeat a result.
struct ResultFilter {
    std::string processor;
    std::string platform;
    std::string os;
    std::string version;
    std::string profile;     // exact profile name (empty: any)
    int minScore = -1;
    int maxScore = -1;
    bool processorExact = false;  // processor is the whole text, case and all
    // Pages by key: only results older than `olderThan` (the next page), or newer than
    // `newerThan` (the previous page: the `limit` nearest above it, still listed newest first).
    // 0: no bound. Totals count the filter without these bounds.
    int olderThan = 0;
    int newerThan = 0;
};

// Counts stop here: past it a list says "more than 10,000" rather than count a large table.
const long long kCountBound = 10000;

struct ResultPage {
    std::vector<ResultListing> results;
    long long total = 0;     // matches of the filter in all, up to kCountBound + 1
    bool totalExact = true;  // false: more than kCountBound match
    bool more = false;       // results beyond this page in the direction of travel (older;
                             // newer when paging by newerThan)
};

// Where a result stands among all results whose processor text is exactly the same.
struct ProcessorStanding {
    long long rank = 0;      // 1 = highest score; ties share the better rank
    long long count = 0;     // results with this processor, the result included
    int minScore = 0;
    int maxScore = 0;
    std::vector<long long> histogram;  // `bins` equal-width buckets over [minScore, maxScore]
    int resultBin = 0;                 // the bucket this result falls in
};

enum class ClaimOutcome {
    kClaimed,
    kUnknownResult,
    kWrongKey,
    kAlreadyClaimed,
    kProfileChanged,  // the profile appeared or changed while the password was checked
    kFailed,
};

// Text the store keeps or looks for: valid UTF-8 that a result document can carry, at most
// `maxBytes` bytes. Text is checked with this once before either engine sees it, so that both
// answer the same input alike (an index of either holds whatever it passes; see DocumentBounds).
bool storableText(const std::string& text, size_t maxBytes);

const size_t kMaxProfileNameBytes = 64;

// Every engine is thread-safe and makes each write one transaction, so an acknowledged upload
// survives a killed server. All failures are values; `error` may be null.
class ResultStore {
public:
    virtual ~ResultStore() = default;

    // Stores a new result with its document text and its content in tables; *id receives its
    // number (1 .. INT_MAX).
    virtual bool addResult(const std::string& document, const DocumentSummary& summary, int key,
                           int* id, std::string* error) = 0;
    // The result without its document text. False when there is none (or on failure).
    virtual bool findResult(int id, StoredResult* result) = 0;
    // Only what a claim needs: key and profile; cheap.
    virtual bool findClaimInfo(int id, int* key, std::string* profile) = 0;
    // The uploaded document bytes, verbatim.
    virtual bool findDocument(int id, std::string* document) = 0;
    // One page of a search: `offset` results skipped, at most `limit` returned (limit 1..1000).
    virtual bool search(const ResultFilter& filter, long long offset, int limit, ResultPage* page,
                        std::string* error) = 0;
    virtual bool processorStanding(int id, int bins, ProcessorStanding* standing) = 0;
    // False when there is no such profile.
    virtual bool findProfileHash(const std::string& profile, std::string* passwordHash) = 0;
    // Adds result `id` to `profile`. `knownHash` is the profile's hash the caller checked the
    // password against (empty when the profile did not exist); `newHash` is used to create it.
    virtual ClaimOutcome claim(int id, int key, const std::string& profile,
                               const std::string& knownHash, const std::string& newHash) = 0;
    virtual long long resultCount() = 0;

    // Counters every server on the database shares (failed claims, uploaded KiB), by name. A
    // name's window opens with its first count and lasts `windowSeconds`; a count made once it
    // has ended (`now`, seconds since the epoch) opens a new one. Ended windows are deleted now
    // and then, so the table holds about what the open windows need.
    // Adds `amount` to the count of each of `names` (distinct, at most kMaxAttemptNames) and
    // gives the counts after it in *totals, in their order; one statement, one commit.
    virtual bool countAttempts(const std::vector<std::string>& names, long long amount,
                               int windowSeconds, long long now,
                               std::vector<long long>* totals) = 0;
    // The counts of `names` (at most kMaxAttemptNames) in windows still open at `now`, in their
    // order, 0 where there is none; one statement.
    virtual bool attemptCounts(const std::vector<std::string>& names, long long now,
                               std::vector<long long>* counts) = 0;
    static const size_t kMaxAttemptNames = 4;
    // Whether the last lookup made on this thread failed (the database erred, was unreachable or
    // did not answer within its deadline) rather than found nothing: a false find... with this
    // true means "not available now", never "does not exist".
    virtual bool lastLookupFailed() const { return false; }
};

// Opens `location`: a libpq connection URI ("postgresql://..." or "postgres://...") selects
// PostgreSQL, anything else is an SQLite file. Creates or upgrades the schema (an SQLite
// database of the older single-table layout is migrated: its documents are read into tables).
// Every database call waits at most `deadlines`.
std::unique_ptr<ResultStore> openResultStore(const std::string& location, std::string* error,
                                             const StoreDeadlines& deadlines = StoreDeadlines());

}  // namespace zephyrant
