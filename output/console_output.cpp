// The console report.
#include "output/console_output.h"

#include <cmath>
#include <iomanip>

#include "catalogue/catalogue.h"
#include "document/document.h"

namespace zephyrant {
namespace {

// A label longer than its width is not cut; it pushes the number right.
const int kLabelWidth = 27;
const int kNumberWidth = 7;
const int kRemeasuredLabelWidth = 40;  // "Lucas-Lehmer multi-threaded vector" and some room

// Bars of the section and result scores: one "|" per 250 points, at most 4,000 (a score of
// 1,000,000, far above any real result) so that a hostile saved score cannot print gigabytes.
const int kMaxBarScore = 1000000;
int clampedScore(int score) { return score < kMaxBarScore ? score : kMaxBarScore; }
// 250 points per bar: 2,500 gives 10 bars, the cap gives 4,000; a negative score gives a negative
// length, which writeBar skips.
int scoreBarLength(int score) { return static_cast<int>(clampedScore(score) * 0.004); }
// The overall bar has its own scale, 40 bars per 10,000: 5,000 gives 20.
int overallBarLength(int score) { return static_cast<int>(clampedScore(score) / 10000.0 * 40.0); }

struct ScoreStatistics {
    // The mean is 64-bit because it is the quotient of a 64-bit sum.
    long long mean = 0;
    int max = 0;
    int min = 0;
    float deviation = 0.0f;
};

// With no score at all (a first pass cancelled part-way) every figure is 0. Sums are 64-bit so
// that neither the sum of many passes nor the squares of large deviations overflow; within the
// 32-bit range the figures are the same.
ScoreStatistics statisticsOf(const std::vector<int>& scores) {
    ScoreStatistics statistics;
    // Empty input returns all zeros, so scores[0] below is never read out of range.
    if (scores.empty()) return statistics;
    const long long count = static_cast<long long>(scores.size());
    long long sum = 0;
    statistics.max = statistics.min = scores[0];
    for (int score : scores) {
        sum += score;
        if (score > statistics.max) statistics.max = score;
        if (score < statistics.min) statistics.min = score;
    }
    // Integer division truncates: scores 3 and 4 give a mean of 3.
    statistics.mean = sum / count;
    // Population deviation around the truncated mean, in single precision.
    long long squares = 0;
    for (int score : scores) {
        // Deviation is taken from the truncated mean: for 3 and 4 the squares are 0 and 1, giving
        // sqrt(0.5), about 0.707.
        const long long difference = score - statistics.mean;
        squares += difference * difference;
    }
    statistics.deviation = sqrtf(static_cast<float>(squares) / static_cast<float>(count));
    return statistics;
}

}  // namespace

// Only a reference is held, so the stream must outlive this object.
ConsoleOutput::ConsoleOutput(std::ostream& out) : out(out) {}

void ConsoleOutput::writeLabel(const std::string& label) {
    out << std::left << std::setw(kLabelWidth) << label;
}

void ConsoleOutput::writeNumber(int number) {
    out << std::right << std::setw(kNumberWidth) << number;
}

void ConsoleOutput::writeBar(int length) {
    // Zero or negative lengths print nothing.
    if (length > 0) out << std::string(length, '|');
}

void ConsoleOutput::startZephyrant(DocZephyrant* document) {
    // Reset on each document so the re-measured heading appears once per pass, even outside the
    // full report.
    remeasuredShown = false;
    if (mode() != kFullReport) return;
    out << "System Information\n";
    for (const auto& metric : document->metrics) {
        out << "  ";
        writeLabel(metric->name + ":");
        out << metric->value << "\n";
    }
}

void ConsoleOutput::startSection(const std::string& name) {
    if (mode() != kFullReport) return;
    out << "\n" << name << "\n";
}

void ConsoleOutput::finishBenchmark(DocBenchmark* benchmark) {
    if (mode() != kFullReport) {
        // Flushed so each dot shows as its benchmark finishes, with no newline until
        // finishZephyrant.
        out << "." << std::flush;
        return;
    }
    out << "  " << benchmark->name << "\n";
    for (const auto& result : benchmark->results) {
        const bool multithreaded = result->threads > 1;
        out << "    " << (multithreaded ? "multi-threaded " : "single-threaded ");
        out << (result->simd ? "vector " : "scalar ");
        // "multi-threaded " is one character shorter than "single-threaded ", so this space lines
        // the numbers up.
        if (multithreaded) out << " ";
        writeNumber(result->score);
        out << " ";
        writeBar(scoreBarLength(result->score));
        out << "\n";
    }
}

void ConsoleOutput::instanceRemeasured(const std::string& label, DocResult* result) {
    if (mode() != kFullReport) return;
    // The heading goes out before the first re-measured line only.
    if (!remeasuredShown) out << "\nRe-measured\n";
    remeasuredShown = true;
    out << "  " << std::left << std::setw(kRemeasuredLabelWidth) << label;
    writeNumber(result->score);
    out << " ";
    writeBar(scoreBarLength(result->score));
    out << "\n";
}

void ConsoleOutput::finishZephyrant(DocZephyrant* document) {
    if (mode() != kFullReport) {
        out << "\n";
        return;
    }
    out << "\n";
    for (const auto& section : document->sections) {
        // The stored id is cast to SectionType to look up the section's name.
        writeLabel(Catalogue::section_name(static_cast<SectionType>(section->id)) + " Score: ");
        writeNumber(section->score);
        out << " ";
        writeBar(scoreBarLength(section->score));
        out << "\n";
    }
    out << "\n";
    writeLabel("Overall Zephyrant Score: ");
    writeNumber(document->score);
    out << " ";
    writeBar(overallBarLength(document->score));
    out << "\n";
}

void ConsoleOutput::writeStatistics(const std::vector<int>& scores, double elapsed,
                                    bool withDeviation) {
    const ScoreStatistics statistics = statisticsOf(scores);
    out << "\n";
    out << "Score:     " << statistics.mean << "\n";
    out << " Max:      " << statistics.max << "\n";
    out << " Min:      " << statistics.min << "\n";
    // Only loop mode shows the deviation; stress mode passes false.
    if (withDeviation) out << " StdDev:   " << statistics.deviation << "\n";
    out << " Runs:     " << scores.size() << "\n";
    // Elapsed time is truncated to whole seconds.
    out << " Elapsed:  " << static_cast<int>(elapsed) << " seconds\n";
    out << "\n";
}

void ConsoleOutput::loopResult(const std::vector<int>& scores, double elapsed) {
    writeStatistics(scores, elapsed, true);
}

void ConsoleOutput::stressResult(const std::vector<int>& scores, double elapsed) {
    writeStatistics(scores, elapsed, false);
}

}  // namespace zephyrant
