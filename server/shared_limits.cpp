// Failed claims and uploaded bytes counted in the store's shared windows.
#include "server/shared_limits.h"

#include <arpa/inet.h>

#include <cstring>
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

// One client as the limits count it: an IPv6 address by its /64 network, which one subscriber
// usually holds whole (else every guess could come from an address of its own); an IPv4-mapped
// one as IPv4; anything else as it is written.
std::string SharedLimits::clientKey(const std::string& address) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return address;
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    char text[INET6_ADDRSTRLEN];
    if (std::memcmp(bytes, mapped, sizeof mapped) == 0)
        return inet_ntop(AF_INET, bytes + 12, text, sizeof text) ? text : address;
    std::memset(bytes + 8, 0, 8);
    return inet_ntop(AF_INET6, bytes, text, sizeof text) ? std::string(text) + "/64" : address;
}

// A newline can be in neither a profile name nor an address, so names never collide.
SharedLimits::Names SharedLimits::namesOf(Target kind, const std::string& target,
                                          const std::string& client) {
    const std::string of = (kind == Target::kResult ? "result\n" : "profile\n") + target;
    const std::string from = clientKey(client);
    return {of + "\n" + from, of, "address\n" + from};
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
    if (!store->countAttempts({"upload\n" + clientKey(client)}, kib, kUploadWindowSeconds, clock(), &totals))
        return Verdict::kUnavailable;
    return totals[0] - kib < uploadKiBPerHour ? Verdict::kAllowed : Verdict::kRefused;
}

}  // namespace zephyrant
