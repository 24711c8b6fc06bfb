// The system's processor accounting: parsing its counters and the shares of others and steal.
#include "sysinfo/cpu_share.h"

#include <gtest/gtest.h>

namespace zephyrant {
namespace {

TEST(CpuShareTest, ParsesTheCpuLineInTicksAndThePressureTotalInMicroseconds) {
    CpuSample sample;
    ASSERT_TRUE(parseCpuCounters("cpu  100 20 30 400 50 6 4 10 7 0",
                                 "some avg10=1.00 avg60=0.50 avg300=0.10 total=2500000", 100,
                                 &sample));
    EXPECT_DOUBLE_EQ(1.6, sample.busySeconds);  // user, nice, system, irq, softirq
    EXPECT_DOUBLE_EQ(0.1, sample.stealSeconds);
    EXPECT_DOUBLE_EQ(6.2, sample.totalSeconds);  // busy, idle, iowait, steal; guest inside user
    EXPECT_TRUE(sample.hasPressure);
    EXPECT_DOUBLE_EQ(2.5, sample.pressureSeconds);

    CpuSample rejected;
    EXPECT_FALSE(parseCpuCounters("cpu0 1 2 3 4 5 6 7 8", "", 100, &rejected));
    EXPECT_FALSE(parseCpuCounters("cpu 1 2 3", "", 100, &rejected));
    EXPECT_FALSE(parseCpuCounters("", "", 100, &rejected));
    EXPECT_FALSE(rejected.valid);
    CpuSample noPressure;
    EXPECT_TRUE(parseCpuCounters("cpu 1 2 3 4 5 6 7 8 0 0", "full total=5", 100, &noPressure));
    EXPECT_FALSE(noPressure.hasPressure);
}

CpuSample at(double busy, double total, double steal, double own, double wall) {
    CpuSample sample;
    sample.valid = true;
    sample.busySeconds = busy;
    sample.totalSeconds = total;
    sample.stealSeconds = steal;
    sample.ownSeconds = own;
    sample.wallSeconds = wall;
    sample.hasPressure = true;
    sample.pressureSeconds = wall / 4;
    return sample;
}

// Others' share is what was busy less this program's own time, over all processors' capacity.
TEST(CpuShareTest, OthersAreTheBusyTimeLessOwnOverTheCapacity) {
    CpuShare share;
    EXPECT_FALSE(share.measured());
    EXPECT_EQ(0.0, share.otherShare());
    EXPECT_LT(share.pressureShare(), 0.0);
    share.add(at(0, 0, 0, 0, 0), at(1.5, 2.0, 0.1, 1.0, 1.0));  // two processors, one second
    share.add(at(5, 5, 0, 5, 5), at(6.0, 7.0, 0.1, 6.0, 6.0));  // one second of our own only
    EXPECT_TRUE(share.measured());
    EXPECT_DOUBLE_EQ(0.5 / 4.0, share.otherShare());
    EXPECT_DOUBLE_EQ(0.2 / 4.0, share.stealShare());
    EXPECT_DOUBLE_EQ(0.25, share.pressureShare());

    CpuShare invalid;
    CpuSample missing;
    invalid.add(missing, at(1, 2, 0, 0, 1));
    EXPECT_FALSE(invalid.measured());
    CpuShare sum;
    sum.add(invalid);
    sum.add(share);
    EXPECT_DOUBLE_EQ(share.otherShare(), sum.otherShare());
}

// Own time counted more finely than the system's ticks never makes a negative share.
TEST(CpuShareTest, SharesStayWithinZeroAndOne) {
    CpuShare share;
    share.add(at(0, 0, 0, 0, 0), at(1.0, 2.0, 0, 1.3, 1.0));
    EXPECT_EQ(0.0, share.otherShare());
}

// On an idle machine the tick counts err by a tick either way around each interval: over many
// intervals those errors cancel, and no share of others is made up from them.
TEST(CpuShareTest, TickErrorsOverManyIntervalsCancel) {
    CpuShare share;
    for (int i = 0; i < 100; ++i) {
        const double tick = i % 2 == 0 ? 0.01 : -0.01;  // busy counted one tick long, then short
        const double start = i;
        share.add(at(start, 2 * start, 0, start, start),
                  at(start + 0.5 + tick, 2 * start + 1.0, 0, start + 0.5, start + 0.5));
    }
    EXPECT_NEAR(0.0, share.otherShare(), 1e-9);
}

TEST(CpuShareTest, ThisSystemsCountersAreReadWhereTheyExist) {
    const CpuSample sample = sampleCpu();
    if (!sample.valid) GTEST_SKIP() << "no /proc/stat here";
    EXPECT_GT(sample.totalSeconds, 0.0);
    EXPECT_GE(sample.totalSeconds, sample.busySeconds);
    EXPECT_GT(sample.ownSeconds, 0.0);
}

}  // namespace
}  // namespace zephyrant
