// Counts failed attempts by name and refuses a name that used up its failures in its window.
#include "server/http/attempt_limiter.h"

namespace zephyrant {

AttemptLimiter::AttemptLimiter(int maxFailures, std::chrono::seconds window, size_t maxNames,
                               Clock clock)
    : maxFailures(maxFailures), window(window), maxNames(maxNames), clock(std::move(clock)) {}

// Only looks, never counts: a name with no window is allowed, and an ended window is dropped here
// so the next failure opens a fresh one.
bool AttemptLimiter::allowed(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock);
    auto found = windows.find(name);
    if (found == windows.end()) return true;
    if (clock() - found->second.start >= window) {
        windows.erase(found);
        return true;
    }
    return found->second.failures < maxFailures;
}

void AttemptLimiter::count(const std::string& name, int amount) {
    std::lock_guard<std::mutex> guard(lock);
    const auto now = clock();
    auto found = windows.find(name);
    // An ended window is replaced by one starting now rather than added to, so old failures never
    // carry over.
    if (found != windows.end() && now - found->second.start >= window) {
        windows.erase(found);
        found = windows.end();
    }
    if (found == windows.end()) {
        // Room is made before the insert, so the map never grows past maxNames.
        if (windows.size() >= maxNames) makeRoom(now);
        found = windows.emplace(name, Window{now, 0}).first;
    }
    found->second.failures += amount;
}

// Drops ended windows; when none has ended, the oldest one.
void AttemptLimiter::makeRoom(std::chrono::steady_clock::time_point now) {
    auto oldest = windows.end();
    for (auto it = windows.begin(); it != windows.end();) {
        if (now - it->second.start >= window) {
            it = windows.erase(it);
            continue;
        }
        if (oldest == windows.end() || it->second.start < oldest->second.start) oldest = it;
        ++it;
    }
    // The oldest live window goes only when dropping ended ones freed no room.
    if (windows.size() >= maxNames && oldest != windows.end()) windows.erase(oldest);
}

}  // namespace zephyrant
