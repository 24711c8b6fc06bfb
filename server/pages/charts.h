// Charts of the result browser's pages, drawn here as inline SVG: grouped bars for comparisons,
// bars against the reference machine for one result, and a result's place among its processor's.
#pragma once

#include <string>
#include <vector>

#include "server/store/result_store.h"

namespace zephyrant {

// One bar of a group. A negative value is a result that lacks this row: no bar, its label says so.
struct ChartBar {
    int series = 0;     // which compared result (its colour); 0 is the first
    double value = -1;  // the bar's length, on the group's own scale
    std::string label;  // plain text above the bar, e.g. "Result 7: 24.5 MB/sec, ×0.93"
};

struct ChartGroup {
    std::string label;  // plain text heading the group
    std::vector<ChartBar> bars;
};

// A horizontal grouped bar chart: a figure with one SVG panel per group, the panels side by side
// as many as the window fits. Each group has a linear scale of its own from 0 to its largest
// value, so the best result of every row fills the width and the others show their share of it.
// Widths are percentages of the panel, so it fits any window without shrinking text.
std::string groupedBarChart(const std::string& title, const std::vector<ChartGroup>& groups);

struct ReferenceBar {
    std::string label;  // plain text, e.g. "Blowfish, 2 threads, vector"
    int score = -1;     // negative: not run
};

// One bar per entry on a linear scale from 0 to `scaleMax` (shared by all charts of a page),
// with a line at the reference machine's 1000.
std::string referenceChart(const std::string& title, const std::vector<ReferenceBar>& bars,
                           int scaleMax);

// The scale for a page whose largest score is `largest`: that or the reference's 1000, whichever
// is more, with a little room to spare.
int referenceScale(int largest);

// The colour of compared result `series` (0-based; the palette repeats after eight).
const char* seriesColour(int series);

// A histogram of the scores of `standing`'s processor, the result's bucket coloured and marked
// with text, labelled with the score range and the tallest bucket's count.
std::string distributionChart(const ProcessorStanding& standing);

}  // namespace zephyrant
