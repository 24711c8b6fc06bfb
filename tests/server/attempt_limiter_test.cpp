// Failed attempts per name: refused past the limit, allowed again once the window has passed,
// and a bounded number of names remembered.
#include "server/http/attempt_limiter.h"

#include <gtest/gtest.h>

namespace zephyrant {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

TEST(AttemptLimiterTest, RefusesPastTheLimitUntilTheWindowEnds) {
    Clock::time_point now{};
    AttemptLimiter limiter(3, seconds(60), 100, [&] { return now; });
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limiter.allowed("a")) << i;
        limiter.failed("a");
    }
    EXPECT_FALSE(limiter.allowed("a"));
    EXPECT_TRUE(limiter.allowed("b"));
    now += seconds(59);
    EXPECT_FALSE(limiter.allowed("a"));
    now += seconds(1);
    EXPECT_TRUE(limiter.allowed("a"));
    limiter.failed("a");  // a new window with one failure
    EXPECT_TRUE(limiter.allowed("a"));
}

TEST(AttemptLimiterTest, RemembersABoundedNumberOfNames) {
    Clock::time_point now{};
    AttemptLimiter limiter(1, seconds(60), 3, [&] { return now; });
    for (const char* name : {"a", "b", "c"}) {
        limiter.failed(name);
        now += seconds(1);
    }
    limiter.failed("d");  // room is made by forgetting the oldest, "a"
    EXPECT_TRUE(limiter.allowed("a"));
    EXPECT_FALSE(limiter.allowed("b"));
    EXPECT_FALSE(limiter.allowed("d"));
}

}  // namespace
}  // namespace zephyrant
