// The server's counters and the database's latency, and their Prometheus text exposition.
#include "server/server_metrics.h"

#include <chrono>
#include <cstdio>

namespace zephyrant {

// The bounds must ascend: databaseCall scans them in order and stops at the first one a duration
// does not exceed.
const double ServerMetrics::kBucketBounds[kBuckets] = {0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                       0.025,  0.05,  0.1,    0.5,   1.0};

void ServerMetrics::answered(int status) {
    // statuses has exactly 600 slots. The range check keeps the index inside it, and a status
    // outside 100..599 is not counted.
    if (status >= 100 && status < 600) statuses[status].fetch_add(1, std::memory_order_relaxed);
}

void ServerMetrics::uploaded(bool accepted) {
    (accepted ? uploadsAccepted : uploadsRefused).fetch_add(1, std::memory_order_relaxed);
}

void ServerMetrics::limited(Limit which) {
    (which == Limit::kClaim ? claimLimited : uploadLimited).fetch_add(1, std::memory_order_relaxed);
}

void ServerMetrics::databaseCall(double seconds, bool failed) {
    // This finds the first bound at or above `seconds`. For example, 0.003 passes 0.0005, 0.001
    // and 0.0025 and stops at 0.005, which is bucket 3. Anything over 1.0 runs off the end into
    // bucket 10, the +Inf slot.
    int bucket = 0;
    while (bucket < kBuckets && seconds > kBucketBounds[bucket]) ++bucket;
    latencyBuckets[bucket].fetch_add(1, std::memory_order_relaxed);
    // The sum is kept in whole microseconds in an integer atomic, and fractions are truncated. For
    // example, 0.0000025 s adds 2.
    latencyMicros.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
    if (failed) databaseErrors.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Writes the HELP and TYPE lines that must open each metric family.
void family(std::string* out, const char* name, const char* type, const char* help) {
    *out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void sample(std::string* out, const std::string& name, uint64_t value) {
    *out += name + " " + std::to_string(value) + "\n";
}

}  // namespace

std::string ServerMetrics::render() const {
    std::string out;
    family(&out, "zephyrant_http_requests_total", "counter", "Requests answered, by status.");
    for (int status = 100; status < 600; ++status) {
        const uint64_t count = statuses[status].load(std::memory_order_relaxed);
        // Only statuses that occurred at least once produce a sample.
        if (count > 0)
            sample(&out, "zephyrant_http_requests_total{code=\"" + std::to_string(status) + "\"}",
                   count);
    }
    family(&out, "zephyrant_uploads_total", "counter", "Uploads, by outcome.");
    sample(&out, "zephyrant_uploads_total{outcome=\"accepted\"}", uploadsAccepted.load());
    sample(&out, "zephyrant_uploads_total{outcome=\"refused\"}", uploadsRefused.load());
    family(&out, "zephyrant_rate_limited_total", "counter",
           "Requests refused with 429 by a rate limit, by limit.");
    sample(&out, "zephyrant_rate_limited_total{limit=\"claim\"}", claimLimited.load());
    sample(&out, "zephyrant_rate_limited_total{limit=\"upload\"}", uploadLimited.load());
    family(&out, "zephyrant_database_errors_total", "counter",
           "Database calls that failed or passed their deadline.");
    sample(&out, "zephyrant_database_errors_total", databaseErrors.load());
    family(&out, "zephyrant_database_seconds", "histogram", "Duration of database calls.");
    // The buckets are stored per range. The running total turns them into the cumulative counts
    // that `le` buckets report, so the +Inf row equals the number of calls.
    uint64_t cumulative = 0;
    char bound[32];
    for (int i = 0; i <= kBuckets; ++i) {
        cumulative += latencyBuckets[i].load(std::memory_order_relaxed);
        // %g prints 0.0005 as "0.0005" and 1.0 as "1".
        if (i < kBuckets) std::snprintf(bound, sizeof bound, "%g", kBucketBounds[i]);
        else std::snprintf(bound, sizeof bound, "+Inf");
        sample(&out, std::string("zephyrant_database_seconds_bucket{le=\"") + bound + "\"}",
               cumulative);
    }
    char sum[40];
    // Converts the microsecond sum back to seconds, printed with six decimals.
    std::snprintf(sum, sizeof sum, "%.6f", static_cast<double>(latencyMicros.load()) / 1e6);
    out += std::string("zephyrant_database_seconds_sum ") + sum + "\n";
    // After the loop, `cumulative` holds every bucket, so it is the total number of calls. Each
    // counter is loaded separately, so under concurrent calls the sum and count may come from
    // slightly different moments.
    sample(&out, "zephyrant_database_seconds_count", cumulative);
    return out;
}

namespace {

// Each override forwards to `inner` and records its duration and whether it failed. The wrapper
// does not own `inner` or `metrics`.
class TimedStore : public ResultStore {
public:
    TimedStore(ResultStore* inner, ServerMetrics* metrics) : inner(inner), metrics(metrics) {}

    bool addResult(const std::string& document, const DocumentSummary& summary, int key, int* id,
                   std::string* error) override {
        // Writes and searches pass true, because false from them can only mean failure. Lookups
        // pass false, because false may just mean nothing was found.
        return timed([&] { return inner->addResult(document, summary, key, id, error); }, true);
    }
    bool findResult(int id, StoredResult* result) override {
        return timed([&] { return inner->findResult(id, result); }, false);
    }
    bool findClaimInfo(int id, int* key, std::string* profile) override {
        return timed([&] { return inner->findClaimInfo(id, key, profile); }, false);
    }
    bool findDocument(int id, std::string* document) override {
        return timed([&] { return inner->findDocument(id, document); }, false);
    }
    bool search(const ResultFilter& filter, long long offset, int limit, ResultPage* page,
                std::string* error) override {
        return timed([&] { return inner->search(filter, offset, limit, page, error); }, true);
    }
    bool processorStanding(int id, int bins, ProcessorStanding* standing) override {
        return timed([&] { return inner->processorStanding(id, bins, standing); }, false);
    }
    bool findProfileHash(const std::string& profile, std::string* passwordHash) override {
        return timed([&] { return inner->findProfileHash(profile, passwordHash); }, false);
    }
    ClaimOutcome claim(int id, int key, const std::string& profile, const std::string& knownHash,
                       const std::string& newHash) override {
        const auto start = std::chrono::steady_clock::now();
        // Only kFailed counts as a database error. Outcomes such as kWrongKey or kAlreadyClaimed
        // are answers, not failures.
        const ClaimOutcome outcome = inner->claim(id, key, profile, knownHash, newHash);
        metrics->databaseCall(secondsSince(start), outcome == ClaimOutcome::kFailed);
        return outcome;
    }
    long long resultCount() override {
        const auto start = std::chrono::steady_clock::now();
        const long long count = inner->resultCount();
        // A negative count is how resultCount reports failure.
        metrics->databaseCall(secondsSince(start), count < 0);
        return count;
    }
    bool countAttempts(const std::vector<std::string>& names, long long amount, int windowSeconds,
                       long long now, std::vector<long long>* totals) override {
        return timed([&] { return inner->countAttempts(names, amount, windowSeconds, now, totals); },
                     true);
    }
    bool attemptCounts(const std::vector<std::string>& names, long long now,
                       std::vector<long long>* counts) override {
        return timed([&] { return inner->attemptCounts(names, now, counts); }, true);
    }
    // Forwarded so that callers of the wrapper see the same flag that `timed` consults.
    bool lastLookupFailed() const override { return inner->lastLookupFailed(); }

private:
    static double secondsSince(std::chrono::steady_clock::time_point start) {
        // steady_clock is monotonic, so a change of the wall clock cannot make a duration
        // negative.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // `falseIsFailure`: the call has no "nothing found" answer, so false is always a failure.
    template <typename Call>
    bool timed(Call call, bool falseIsFailure) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = call();
        // A false result counts as an error when the call has no "not found" answer, or when the
        // inner store says its last lookup failed.
        metrics->databaseCall(secondsSince(start),
                              !ok && (falseIsFailure || inner->lastLookupFailed()));
        return ok;
    }

    ResultStore* inner;
    ServerMetrics* metrics;
};

}  // namespace

// The caller owns only the wrapper. `inner` and `metrics` must outlive it.
std::unique_ptr<ResultStore> timedStore(ResultStore* inner, ServerMetrics* metrics) {
    return std::unique_ptr<ResultStore>(new TimedStore(inner, metrics));
}

}  // namespace zephyrant
