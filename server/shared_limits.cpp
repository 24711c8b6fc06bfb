// Failed claims and uploaded bytes counted in the store's shared windows.
#include "server/shared_limits.h"

#include <ctime>
#include <vector>

namespace zephyrant {

namespace {
const int kUploadWindowSeconds = 3600;
}

SharedLimits::SharedLimits(ResultStore* store, const ClaimLimits& claims,
                           size_t uploadBytesPerHour, Clock clock)
    : store(store),
      claims(claims),
      uploadKiBPerHour(static_cast<long long>(uploadBytesPerHour >> 10)),
      clock(std::move(clock)) {}

long long SharedLimits::wallClock() { return static_cast<long long>(std::time(nullptr)); }

// A newline can be in neither a profile name nor an address, so names never collide.
SharedLimits::Names SharedLimits::namesOf(Target kind, const std::string& target,
                                          const std::string& client) {
    const std::string of = (kind == Target::kResult ? "result\n" : "profile\n") + target;
    return {of + "\n" + client, of, "address\n" + client};
}

SharedLimits::Verdict SharedLimits::mayClaim(Target kind, const std::string& target,
                                             const std::string& client) {
    const Names names = namesOf(kind, target, client);
    std::vector<long long> counts;
    if (!store->attemptCounts({names.pair, names.target, names.address}, clock(), &counts))
        return Verdict::kUnavailable;
    const long long own = counts[0], all = counts[1], address = counts[2];
    const int perTarget = kind == Target::kResult ? claims.perResult : claims.perProfile;
    const bool refused = address >= claims.perAddress || own >= perTarget ||
                         (all >= claims.targetBudget && own > 0);
    return refused ? Verdict::kRefused : Verdict::kAllowed;
}

bool SharedLimits::claimFailed(Target kind, const std::string& target, const std::string& client) {
    const Names names = namesOf(kind, target, client);
    std::vector<long long> totals;
    return store->countAttempts({names.pair, names.target, names.address}, 1, windowSeconds(),
                                clock(), &totals);
}

SharedLimits::Verdict SharedLimits::mayUpload(const std::string& client, size_t bytes) {
    const long long kib = static_cast<long long>((bytes + 1023) >> 10);
    std::vector<long long> totals;
    if (!store->countAttempts({"upload\n" + client}, kib, kUploadWindowSeconds, clock(), &totals))
        return Verdict::kUnavailable;
    return totals[0] - kib < uploadKiBPerHour ? Verdict::kAllowed : Verdict::kRefused;
}

}  // namespace zephyrant
