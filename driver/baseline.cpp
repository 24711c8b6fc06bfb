// The reference machine's rates and the instance score.
#include "driver/baseline.h"

#include <climits>

namespace zephyrant {

// Rows are keyed by type, thread mode and SIMD. The terminating row ends the search and also
// supplies the 0.0 returned on a miss.
const BaselineRow baselinePowerMacG5[] = {
    {kBlowfish, false, false, 46058389.3},
    {kBlowfish, true, false, 42968660.6},
    {kTextCompress, false, false, 3353604.4},
    {kTextCompress, true, false, 3439617.9},
    {kTextDecompress, false, false, 4308530.3},
    {kTextDecompress, true, false, 4177550.9},
    {kImageCompress, false, false, 8260467.5},
    {kImageCompress, true, false, 8413462.8},
    {kImageDecompress, false, false, 16787288.4},
    {kImageDecompress, true, false, 16314562.2},
    // Code 106 has reference rates but no catalogue entry; no run ever matches these rows.
    {static_cast<BenchmarkType>(106), false, false, 505383.4},
    {static_cast<BenchmarkType>(106), true, false, 485172.8},
    {kLua, false, false, 385008.9},
    {kLua, true, false, 384648.4},
    {kMandelbrot, false, false, 665192399.7},
    {kMandelbrot, true, false, 654328523.6},
    {kDotProduct, false, false, 483123430.4},
    {kDotProduct, true, false, 455699447.9},
    {kDotProduct, false, true, 1198038297.4},
    {kDotProduct, true, true, 1039943655.2},
    {kLUDecomposition, false, false, 889736835.7},
    {kLUDecomposition, true, false, 876777537.3},
    {kPrimalityTest, false, false, 149346445.2},
    {kPrimalityTest, true, false, 185579583.5},
    {kSharpenImage, false, false, 2332941.4},
    {kSharpenImage, true, false, 2304378.3},
    {kBlurImage, false, false, 791300.6},
    {kBlurImage, true, false, 786271.7},
    {kReadSequential, false, false, 1314677007.7},
    {kWriteSequential, false, false, 734344488.3},
    {kStdlibAllocate, false, false, 3731473.1},
    {kStdlibWrite, false, false, 2222217652.3},
    {kStdlibCopy, false, false, 1106840120.0},
    {kStreamCopy, false, false, 1468340376.0},
    {kStreamCopy, false, true, 1392282540.8},
    {kStreamScale, false, false, 1393219770.7},
    {kStreamScale, false, true, 1449049548.6},
    {kStreamAdd, false, false, 1620652790.8},
    {kStreamAdd, false, true, 1493521185.5},
    {kStreamTriad, false, false, 1483487692.1},
    {kStreamTriad, false, true, 2009693390.7},
    {kNoBenchmark, false, false, 0.0},
};

// Returns the first match, or the terminator's 0.0 when no row matches. For example,
// kReadSequential with multithreaded true has no row, so it gets 0.0, and scoreAgainstBaseline
// then yields -1 for both fields.
double getBaseline(BenchmarkType type, bool multithreaded, bool simd) {
    const BaselineRow* row = baselinePowerMacG5;
    while (row->type != kNoBenchmark) {
        if (row->type == type && row->multithreaded == multithreaded && row->simd == simd) break;
        ++row;
    }
    return row->value;
}

// The count includes the terminating row.
int getBaselineCount() { return sizeof(baselinePowerMacG5) / sizeof(baselinePowerMacG5[0]); }

// Integer division truncates toward zero: score 4567 gives 45, 12345 gives 123, which is capped to
// 100, and -150 gives -1.
int scorePercent(int score) {
    const int percent = score / 100;
    return percent > 100 ? 100 : percent;
}

// A zero baseline is caught before the division. For example, 1,000,000 against 4,000,000 gives
// 250, which is 2 percent. NaN is detected by comparing the value with itself, and values outside
// the int range are clamped to INT_MAX with 100 percent or to INT_MIN.
InstanceScore scoreAgainstBaseline(double value, double baseline) {
    if (baseline == 0.0) return {-1, -1};
    const double scaled = value / baseline * 1000.0;
    // A rate beyond the int range or not a number must not reach the undefined conversion.
    if (scaled != scaled) return {-1, -1};
    if (scaled >= static_cast<double>(INT_MAX)) return {INT_MAX, 100};
    if (scaled <= static_cast<double>(INT_MIN)) return {INT_MIN, scorePercent(INT_MIN)};
    const int score = static_cast<int>(scaled);
    return {score, scorePercent(score)};
}

}  // namespace zephyrant
