// The console report's lines, columns and bars, and the silent filter.
#include "output/console_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "document/document.h"
#include "output/quiet_output.h"
#include "tests/support/doc_tree.h"

namespace zephyrant {
namespace {

// Each result's label comes from its thread count and vector flag, its score is right-aligned in
// one column, and a bar of '|' characters follows the score.
TEST(ConsoleOutputTest, BenchmarkLinesAlignTheScoreColumn) {
    DocBenchmark benchmark;
    benchmark.name = "Dot Product";
    // The first field picks single- or multi-threaded (8 threads reads as multi, just as 2 does),
    // the second picks scalar or vector, and the last is the score.
    for (const ResultFields& result : {ResultFields{1, false, 0, "", 1180},
                                       ResultFields{2, false, 0, "", 249},
                                       ResultFields{1, true, 0, "", 250},
                                       ResultFields{8, true, 0, "", -1}}) {
        addResult(benchmark, result);
    }
    std::ostringstream out;
    ConsoleOutput console(out);
    console.finishBenchmark(&benchmark);
    // One '|' per full 250 points, truncated: 1180 / 250 = 4.72 gives four, 249 gives none and 250
    // exactly one, while -1 is printed as it stands with an empty bar.
    EXPECT_EQ(
        "  Dot Product\n"
        "    single-threaded scalar    1180 ||||\n"
        "    multi-threaded scalar      249 \n"
        "    single-threaded vector     250 |\n"
        "    multi-threaded vector       -1 \n",
        out.str());
}

// A bar stops at 4,000 characters (a score of 1,000,000), however large the saved score.
TEST(ConsoleOutputTest, BarsAreClampedAtFourThousandCharacters) {
    // At 250 points a character, 999999 gives 3999.996, truncated to 3999, and 1000000 gives
    // exactly 4000; 1000250 and the largest int are both held at 4000.
    const int scores[] = {999999, 1000000, 1000250, 2147483647};
    const size_t lengths[] = {3999, 4000, 4000, 4000};
    for (int i = 0; i < 4; ++i) {
        DocBenchmark benchmark;
        benchmark.name = "B";
        addResult(benchmark, {1, false, 0, "", scores[i]});
        std::ostringstream out;
        ConsoleOutput console(out);
        console.finishBenchmark(&benchmark);
        const std::string text = out.str();
        // Counting from just after the first '|' to the end takes the remaining bars plus the
        // closing newline, which equals the bar's full length.
        EXPECT_EQ(text.size() - text.find('|') - 1, lengths[i]) << scores[i];
        // The overall line of the score table is held to the same 4,000 characters; no section
        // line carries a bar here, so the first '|' belongs to the overall line, which ends the
        // table.
        DocZephyrant document;
        document.score = scores[i];
        std::ostringstream table;
        ConsoleOutput report(table);
        report.finishZephyrant(&document);
        EXPECT_EQ(table.str().size() - table.str().find('|') - 1, lengths[i]) << scores[i];
    }
}

// One system metric, four sections numbered 1 to 4 scoring 2500, 1000, 999 and 0, and an overall
// 10000; the stored section name never reaches the table, whose labels follow the section number.
std::unique_ptr<DocZephyrant> scoredDocument() {
    std::unique_ptr<DocZephyrant> document = std::make_unique<DocZephyrant>();
    addMetric(*document, {0, "Platform", "Linux x86-64", 0});
    const int scores[] = {2500, 1000, 999, 0};
    for (int i = 0; i < 4; ++i) {
        addSection(*document, {"stored name is not shown", i + 1, scores[i], 0});
    }
    document->score = 10000;
    return document;
}

// startZephyrant prints each metric with its value padded to a column, and startSection prints the
// name between blank lines; the table uses the same 250-point bars, so 2500 gives 10, 999 gives 3
// and 10000 gives 40.
TEST(ConsoleOutputTest, SystemInformationAndScoreTable) {
    const std::unique_ptr<DocZephyrant> document = scoredDocument();
    std::ostringstream out;
    ConsoleOutput console(out);
    console.startZephyrant(document.get());
    console.startSection("Integer");
    console.finishZephyrant(document.get());
    EXPECT_EQ(
        "System Information\n"
        "  Platform:                  Linux x86-64\n"
        "\n"
        "Integer\n"
        "\n"
        "Integer Score:                2500 ||||||||||\n"
        "Floating Point Score:         1000 ||||\n"
        "Memory Score:                  999 |||\n"
        "Stream Score:                    0 \n"
        "\n"
        "Overall Zephyrant Score:     10000 ||||||||||||||||||||||||||||||||||||||||\n",
        out.str());
}

// In stress mode each finishBenchmark prints one dot and nothing else: the system information,
// section title and score table are left out, and one newline closes the row of dots.
TEST(ConsoleOutputTest, EndlessModesShowDotsOnly) {
    const std::unique_ptr<DocZephyrant> document = scoredDocument();
    DocBenchmark benchmark;
    benchmark.name = "Lua";
    std::ostringstream out;
    ConsoleOutput console(out);
    console.setMode(OutputFilter::kStressMode);
    console.startZephyrant(document.get());
    console.startSection("Integer");
    console.finishBenchmark(&benchmark);
    console.finishBenchmark(&benchmark);
    console.finishZephyrant(document.get());
    EXPECT_EQ("..\n", out.str());
}

// Score is the integer mean, 2003 / 2 truncated to 1001, and StdDev divides by the count and
// measures from that truncated mean: (1 + 4) / 2 = 2.5, whose root is 1.58114; the 12.9 seconds
// print as 12.
TEST(ConsoleOutputTest, LoopStatistics) {
    std::ostringstream out;
    ConsoleOutput console(out);
    console.loopResult({1000, 1003}, 12.9);
    EXPECT_EQ(
        "\n"
        "Score:     1001\n"
        " Max:      1003\n"
        " Min:      1000\n"
        " StdDev:   1.58114\n"
        " Runs:     2\n"
        " Elapsed:  12 seconds\n"
        "\n",
        out.str());
}

// Stress statistics carry no StdDev line; one pass makes score, max and min all 700, and an empty
// list prints zeros with zero runs, its 0.5 seconds truncated to 0.
TEST(ConsoleOutputTest, StressStatisticsOfOnePassAndOfNone) {
    std::ostringstream out;
    ConsoleOutput console(out);
    console.stressResult({700}, 3.0);
    console.stressResult({}, 0.5);
    EXPECT_EQ(
        "\nScore:     700\n Max:      700\n Min:      700\n Runs:     1\n Elapsed:  3 seconds\n\n"
        "\nScore:     0\n Max:      0\n Min:      0\n Runs:     0\n Elapsed:  0 seconds\n\n",
        out.str());
}

// Deviations of 50000 square beyond the 32-bit range; an empty list divides by nothing.
TEST(ConsoleOutputTest, LoopStatisticsOfWideScoresAndOfNone) {
    std::ostringstream out;
    ConsoleOutput console(out);
    // Each deviation from the mean 50000 squares to 2.5e9, so the sum 5e9 over two runs gives
    // 2.5e9, whose root is 50000.
    console.loopResult({0, 100000}, 1.0);
    console.loopResult({}, 0.0);
    EXPECT_EQ(
        "\nScore:     50000\n Max:      100000\n Min:      0\n StdDev:   50000\n Runs:     2\n"
        " Elapsed:  1 seconds\n\n"
        "\nScore:     0\n Max:      0\n Min:      0\n StdDev:   0\n Runs:     0\n"
        " Elapsed:  0 seconds\n\n",
        out.str());
}

// std::cout's buffer is swapped for a string stream to catch any output and put back before the
// check, so later tests still print; modes 0 to 2 are normal, loop and stress, as the forwarding
// filter test's digits show.
TEST(QuietOutputTest, ShowsNothing) {
    std::ostringstream captured;
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
    const std::unique_ptr<DocZephyrant> document = scoredDocument();
    QuietOutput quiet;
    OutputFilter* filter = &quiet;
    for (int mode = 0; mode < 3; ++mode) {
        filter->setMode(static_cast<OutputFilter::Mode>(mode));
        filter->startZephyrant(document.get());
        filter->startSection("Integer");
        filter->finishZephyrant(document.get());
        filter->loopResult({1, 2}, 1.0);
        filter->stressResult({1, 2}, 1.0);
    }
    std::cout.rdbuf(saved);
    EXPECT_EQ("", captured.str());
}

}  // namespace
}  // namespace zephyrant
