// The shared limits over an in-memory store: lock-out resistance, the distributed-guessing
// budget, windows, the upload quota, and a store that fails.
#include <gtest/gtest.h>

#include "server/shared_limits.h"
#include "tests/server/fake_result_store.h"

namespace zephyrant {
namespace {

using Target = SharedLimits::Target;
using Verdict = SharedLimits::Verdict;

class SharedLimitsTest : public testing::Test {
protected:
    SharedLimitsTest() : limits(&store, claims(), 8 << 10, [this] { return now; }) {}
    static ClaimLimits claims() {
        ClaimLimits limits;
        limits.perResult = 10;
        limits.perProfile = 10;
        limits.perAddress = 30;
        limits.targetBudget = 40;
        limits.window = std::chrono::seconds(900);
        return limits;
    }
    void fail(Target kind, const std::string& target, const std::string& client, int times) {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(limits.claimFailed(kind, target, client));
    }

    testkit::FakeResultStore store;
    long long now = 1700000000;
    SharedLimits limits;
};

// One address's failures refuse that address only: the owner elsewhere is let through.
TEST_F(SharedLimitsTest, AnAttackerCannotLockTheOwnerOut) {
    for (Target kind : {Target::kResult, Target::kProfile}) {
        const std::string target = kind == Target::kResult ? "7" : "owner";
        fail(kind, target, "10.0.0.1", 9);
        EXPECT_EQ(limits.mayClaim(kind, target, "10.0.0.1"), Verdict::kAllowed);
        fail(kind, target, "10.0.0.1", 1);
        EXPECT_EQ(limits.mayClaim(kind, target, "10.0.0.1"), Verdict::kRefused);
        EXPECT_EQ(limits.mayClaim(kind, target, "10.0.0.2"), Verdict::kAllowed);
        // Another target is still open to the attacker (20 failures so far of 30).
        EXPECT_EQ(limits.mayClaim(kind, target + "x", "10.0.0.1"), Verdict::kAllowed);
    }
    // The 30th failure in all refuses the address everywhere.
    fail(Target::kResult, "8", "10.0.0.1", 10);
    EXPECT_EQ(limits.mayClaim(Target::kResult, "9", "10.0.0.1"), Verdict::kRefused);
    EXPECT_EQ(limits.mayClaim(Target::kProfile, "other", "10.0.0.1"), Verdict::kRefused);
    EXPECT_EQ(limits.mayClaim(Target::kResult, "9", "10.0.0.2"), Verdict::kAllowed);
}

// Guesses spread over many addresses: past the target's budget each address that has failed
// there is refused, one that has not still gets in.
TEST_F(SharedLimitsTest, PastTheBudgetEachAddressHasOneGuess) {
    for (int a = 0; a < 4; ++a) fail(Target::kProfile, "owner", "10.0.1." + std::to_string(a), 9);
    EXPECT_EQ(limits.mayClaim(Target::kProfile, "owner", "10.0.1.0"), Verdict::kAllowed);  // 36
    fail(Target::kProfile, "owner", "10.0.2.0", 4);  // 40: the budget
    EXPECT_EQ(limits.mayClaim(Target::kProfile, "owner", "10.0.1.0"), Verdict::kRefused);
    EXPECT_EQ(limits.mayClaim(Target::kProfile, "owner", "10.0.2.0"), Verdict::kRefused);
    EXPECT_EQ(limits.mayClaim(Target::kProfile, "owner", "10.0.3.0"), Verdict::kAllowed);
    fail(Target::kProfile, "owner", "10.0.3.0", 1);
    EXPECT_EQ(limits.mayClaim(Target::kProfile, "owner", "10.0.3.0"), Verdict::kRefused);
    EXPECT_EQ(limits.mayClaim(Target::kResult, "owner", "10.0.1.0"), Verdict::kAllowed);
}

TEST_F(SharedLimitsTest, FailuresLastTheirWindow) {
    fail(Target::kResult, "7", "10.0.0.1", 10);
    now += 899;
    EXPECT_EQ(limits.mayClaim(Target::kResult, "7", "10.0.0.1"), Verdict::kRefused);
    now += 1;
    EXPECT_EQ(limits.mayClaim(Target::kResult, "7", "10.0.0.1"), Verdict::kAllowed);
    fail(Target::kResult, "7", "10.0.0.1", 9);
    EXPECT_EQ(limits.mayClaim(Target::kResult, "7", "10.0.0.1"), Verdict::kAllowed);
}

// 8 KiB an hour: uploads go in while the quota had room before them, whatever their size.
TEST_F(SharedLimitsTest, UploadQuotaPerAddressAndHour) {
    EXPECT_EQ(limits.mayUpload("10.0.0.1", 3000), Verdict::kAllowed);   // 3 KiB
    EXPECT_EQ(limits.mayUpload("10.0.0.1", 5 << 10), Verdict::kAllowed);  // 8 KiB
    EXPECT_EQ(limits.mayUpload("10.0.0.1", 1), Verdict::kRefused);
    EXPECT_EQ(limits.mayUpload("10.0.0.2", 1 << 20), Verdict::kAllowed);
    EXPECT_EQ(limits.mayUpload("10.0.0.2", 1), Verdict::kRefused);
    now += 3600;
    EXPECT_EQ(limits.mayUpload("10.0.0.1", 1), Verdict::kAllowed);
}

// An IPv6 client counts by its /64 network: rotating through it gains no guesses.
TEST_F(SharedLimitsTest, IPv6ClientsCountByTheirNetwork) {
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:DB8:1:2::ffff", "2001:db8:1:2::/64"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"192.0.2.7", "192.0.2.7"},
        {"fe80::1%eth0", "fe80::1%eth0"},
    };
    for (const auto& c : cases) EXPECT_EQ(SharedLimits::clientKey(c.address), c.key) << c.address;
    for (int i = 0; i < 10; ++i)
        fail(Target::kResult, "7", "2001:db8:1:2::" + std::to_string(i + 1), 1);
    EXPECT_EQ(limits.mayClaim(Target::kResult, "7", "2001:db8:1:2::99"), Verdict::kRefused);
    EXPECT_EQ(limits.mayClaim(Target::kResult, "7", "2001:db8:1:3::1"), Verdict::kAllowed);
}

// A store that cannot count refuses: a guess is never let through uncounted.
TEST_F(SharedLimitsTest, AFailingStoreDecidesNothing) {
    store.down = true;
    EXPECT_EQ(limits.mayClaim(Target::kResult, "7", "10.0.0.1"), Verdict::kUnavailable);
    EXPECT_FALSE(limits.claimFailed(Target::kResult, "7", "10.0.0.1"));
    EXPECT_EQ(limits.mayUpload("10.0.0.1", 1), Verdict::kUnavailable);
}

}  // namespace
}  // namespace zephyrant
