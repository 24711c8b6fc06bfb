// The server's counters and the database's latency, and their Prometheus text exposition.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/store/result_store.h"

namespace zephyrant {

class ServerMetrics {
public:
    void answered(int status);  // every answer of the HTTP layer, by status
    void uploaded(bool accepted);
    enum class Limit { kClaim, kUpload };
    void limited(Limit which);
    void databaseCall(double seconds, bool failed);

    // The text exposition format, version 0.0.4.
    std::string render() const;

    static const int kBuckets = 10;
    static const double kBucketBounds[kBuckets];  // seconds; +Inf beyond

private:
    std::atomic<uint64_t> statuses[600] = {};
    std::atomic<uint64_t> uploadsAccepted{0}, uploadsRefused{0};
    std::atomic<uint64_t> claimLimited{0}, uploadLimited{0};
    std::atomic<uint64_t> databaseErrors{0};
    std::atomic<uint64_t> latencyBuckets[kBuckets + 1] = {};  // not cumulative; +Inf last
    std::atomic<uint64_t> latencyMicros{0};
};

// A store that times every call of `inner` into `metrics` and counts its failures (a lookup
// that failed rather than found nothing, a write that was not stored).
std::unique_ptr<ResultStore> timedStore(ResultStore* inner, ServerMetrics* metrics);

}  // namespace zephyrant
