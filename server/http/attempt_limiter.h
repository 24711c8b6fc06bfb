// Counts failed attempts by name (a result, a client address, a profile) and refuses a name that
// used up its failures until its window has passed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zephyrant {

class AttemptLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // At most `maxFailures` failures per name in a window of `window` that starts with the name's
    // first failure; at most `maxNames` names are remembered (the oldest windows go first).
    AttemptLimiter(int maxFailures, std::chrono::seconds window, size_t maxNames = 100000,
                   Clock clock = std::chrono::steady_clock::now);

    bool allowed(const std::string& name);
    void failed(const std::string& name) { count(name, 1); }
    // Counts `amount` failures at once (a quota of bytes counts its units this way).
    void count(const std::string& name, int amount);

private:
    struct Window {
        std::chrono::steady_clock::time_point start;
        int failures = 0;
    };
    void makeRoom(std::chrono::steady_clock::time_point now);

    const int maxFailures;
    const std::chrono::seconds window;
    const size_t maxNames;
    const Clock clock;
    std::mutex lock;
    std::unordered_map<std::string, Window> windows;
};

}  // namespace zephyrant
