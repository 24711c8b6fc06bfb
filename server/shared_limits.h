// Limits that hold across every server on one database: failed claims and uploaded bytes,
// counted in the store's shared windows.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "server/store/result_store.h"

namespace zephyrant {

// Failed claims (a wrong key or a wrong password) allowed within a window. An address is refused
// a result after `perResult` failures of its own there, a profile after `perProfile`, and
// everything after `perAddress` failures on any target; others' failures never refuse it. Once
// a result or profile has had `targetBudget` failures from all addresses, an address that has
// failed there even once is refused: distributed guessing gets one guess an address, while an
// owner at an address of their own still gets in.
struct ClaimLimits {
    int perResult = 10;
    int perAddress = 30;
    int perProfile = 10;
    int targetBudget = 100;
    std::chrono::seconds window{15 * 60};
};

class SharedLimits {
public:
    enum class Verdict { kAllowed, kRefused, kUnavailable };  // unavailable: the store failed
    enum class Target { kResult, kProfile };
    using Clock = std::function<long long()>;  // seconds since the epoch

    // `store` outlives this.
    SharedLimits(ResultStore* store, const ClaimLimits& claims, size_t uploadBytesPerHour,
                 Clock clock = wallClock);

    // Whether `client` may try a claim on `target` (a result number or a profile name); one
    // statement. A store that fails gives kUnavailable: no guess goes uncounted.
    Verdict mayClaim(Target kind, const std::string& target, const std::string& client);
    // Counts a failed claim against the target, the pair and the address; false when the store
    // could not count it.
    bool claimFailed(Target kind, const std::string& target, const std::string& client);
    // Counts an upload's bytes (accepted or not) against the client's hour and says whether the
    // quota had room before it; one statement.
    Verdict mayUpload(const std::string& client, size_t bytes);

    static long long wallClock();
    // The name a client address is counted under (an IPv6 address: its /64 network).
    static std::string clientKey(const std::string& address);

private:
    struct Names {
        std::string pair, target, address;
    };
    static Names namesOf(Target kind, const std::string& target, const std::string& client);
    int windowSeconds() const { return static_cast<int>(claims.window.count()); }

    ResultStore* store;
    const ClaimLimits claims;
    const long long uploadKiBPerHour;
    const Clock clock;
};

}  // namespace zephyrant
