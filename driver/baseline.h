// Reference rates of the reference machine and the per-instance score derived from them.
#pragma once

#include "framework/types.h"

namespace zephyrant {

struct BaselineRow {
    BenchmarkType type;
    bool multithreaded;
    bool simd;
    double value;  // reference rate, in the instance's units per second
};

// 41 reference rows and a terminating row of type 0: 42 rows in all.
extern const BaselineRow baselinePowerMacG5[];

// The rate of the first row matching all three keys; 0.0 when none does.
double getBaseline(BenchmarkType type, bool multithreaded, bool simd);
// The number of rows including the terminating one (42); the progress fraction divides by it.
int getBaselineCount();

struct InstanceScore {
    int score;    // value / baseline * 1000, truncated; -1 without a baseline
    int percent;  // score / 100 capped at 100; -1 without a baseline
};

InstanceScore scoreAgainstBaseline(double value, double baseline);
// score / 100 in integer division, capped at 100.
int scorePercent(int score);

}  // namespace zephyrant
