// The reference rates, the instance score and the section and overall scores.
#include "driver/baseline.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "driver/zephyrant_driver.h"
#include "tests/support/doc_tree.h"

namespace zephyrant {
namespace {

TEST(BaselineTest, TableHasFortyTwoRowsEndingWithZero) {
    EXPECT_EQ(42, getBaselineCount());
    const BaselineRow& last = baselinePowerMacG5[41];
    EXPECT_EQ(kNoBenchmark, last.type);
    EXPECT_EQ(0.0, last.value);
}

TEST(BaselineTest, Lookups) {
    struct Case {
        int type;
        bool multithreaded, simd;
        double value;
    };
    // Some cases have no matching row: 302 multi-threaded, 201 with SIMD, and the out-of-range
    // codes 0 and 999. For these the lookup returns 0.0 rather than failing.
    const Case cases[] = {
        {101, false, false, 46058389.3},
        {101, true, false, 42968660.6},
        {106, false, false, 505383.4},
        {107, true, false, 384648.4},
        {202, true, true, 1039943655.2},
        {202, false, true, 1198038297.4},
        {308, false, false, 1106840120.0},
        {404, false, true, 2009693390.7},
        {302, true, false, 0.0},
        {201, false, true, 0.0},
        {0, false, false, 0.0},
        {999, false, false, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, getBaseline(static_cast<BenchmarkType>(c.type), c.multithreaded, c.simd))
            << c.type << " " << c.multithreaded << c.simd;
    }
}

// Every catalogue instance has exactly one row.
TEST(BaselineTest, EveryCatalogueInstanceHasOneRow) {
    int instances = 0;
    for (const auto& entry : Catalogue::instance_map()) {
        for (const Benchmark::Parameters& record : entry.second) {
            ++instances;
            int rows = 0;
            // The loop walks the table up to its terminator and counts rows that match the record
            // on all three keys: type, threading and SIMD.
            for (const BaselineRow* row = baselinePowerMacG5; row->type != kNoBenchmark; ++row) {
                rows += row->type == record.type && row->multithreaded == record.multithreaded &&
                        row->simd == record.simd;
            }
            EXPECT_EQ(1, rows) << record.type;
        }
    }
    EXPECT_EQ(39, instances);
}

TEST(BaselineTest, InstanceScores) {
    struct Case {
        double value, baseline;
        int score, percent;
    };
    // The expected values follow value / baseline × 1000, truncated. For example, 999.9 / 1000 ×
    // 1000 gives 999. Percent is score / 100 capped at 100, so 5000 gives 50 and 100000 gives 100.
    // A zero baseline gives -1 for both, and 1e300 clamps to the int maximum.
    const Case cases[] = {
        {1000.0, 1000.0, 1000, 10},    {100000.0, 1000.0, 100000, 100}, {5000.0, 1000.0, 5000, 50},
        {999.9, 1000.0, 999, 9},       {12345.0, 0.0, -1, -1},          {0.0, 1000.0, 0, 0},
        {1e300, 1.0, 2147483647, 100},
    };
    for (const Case& c : cases) {
        const InstanceScore score = scoreAgainstBaseline(c.value, c.baseline);
        EXPECT_EQ(c.score, score.score) << c.value;
        EXPECT_EQ(c.percent, score.percent) << c.value;
    }
}

// A document with one result of the given score per section (no section for a missing score).
std::unique_ptr<DocZephyrant> documentWithSectionScores(
    const std::vector<std::vector<int>>& scores) {
    std::unique_ptr<DocZephyrant> document = std::make_unique<DocZephyrant>();
    int id = 1;
    for (const std::vector<int>& sectionScores : scores) {
        // Sections get ids 1, 2, … in order, each with one benchmark. An empty inner list still
        // makes the section, but with no result.
        DocBenchmark& benchmark = addBenchmark(addSection(*document, {"", id++, 0, 0}), {});
        for (int score : sectionScores) addResult(benchmark, {1, false, 0, "", score, 0});
    }
    return document;
}

int overallScore(const std::vector<std::vector<int>>& scores) {
    OutputFilter filter;
    ZephyrantDriver driver(&filter);
    const std::unique_ptr<DocZephyrant> document = documentWithSectionScores(scores);
    driver.calculateZephyrantScore(document.get());
    // Scoring the same document twice must not accumulate into the stored scores.
    driver.calculateZephyrantScore(document.get());  // a second call gives the same result
    return document->score;
}

TEST(ScoreTest, OverallScoreIsTheWeightedSum) {
    // The section weights are 0.35, 0.35, 0.2 and 0.1. This gives 1200×0.35 + 800×0.35 + 1000×0.2
    // + 1500×0.1 = 420 + 280 + 200 + 150 = 1050.
    EXPECT_EQ(1050, overallScore({{1200}, {800}, {1000}, {1500}}));
    // The weighted sum is 2400.55, which truncates to 2400.
    EXPECT_EQ(2400, overallScore({{1234}, {2345}, {3456}, {4567}}));
    EXPECT_EQ(1000, overallScore({{1000}, {1000}, {1000}, {1000}}));
    EXPECT_EQ(0, overallScore({}));
    // Sections without results score 0 and add nothing.
    EXPECT_EQ(700, overallScore({{1000}, {1000}, {}, {}}));
}

TEST(ScoreTest, SectionMeansTruncateAndIncludeMissingBaselines) {
    OutputFilter filter;
    ZephyrantDriver driver(&filter);
    const std::unique_ptr<DocZephyrant> document =
        documentWithSectionScores({{1000, 1001, 1001}, {-1}, {}, {25000}});
    driver.calculateZephyrantScore(document.get());
    std::vector<std::pair<int, int>> sections;
    for (const auto& section : document->sections) {
        sections.push_back({section->score, section->percent});
    }
    const std::vector<std::pair<int, int>> expected = {{1000, 10}, {-1, 0}, {0, 0}, {25000, 100}};
    EXPECT_EQ(expected, sections);
}

}  // namespace
}  // namespace zephyrant
