// Charts of the result browser's pages, drawn here as inline SVG (no script, no external assets).
#include "server/pages/charts.h"

#include <algorithm>
#include <cmath>

#include "server/pages/html.h"

namespace zephyrant {
namespace {

// Rows in pixels: a text line above each bar keeps labels readable at any width, since bar
// lengths are percentages of the chart and the text never scales.
const int kGroupHead = 20;
const int kBarRow = 30;
const int kBarTop = 16;  // from a row's top to its bar
const int kBarHeight = 10;
const int kReferenceHead = 18;
const int kReferenceScore = 1000;
const int kHistogramHeight = 70;
const size_t kBarBytes = 300;  // about what one labelled bar takes, to size the text at once

const char* const kPalette[] = {"#1f5fa8", "#c25a00", "#2e7d32", "#8e3fa6",
                                "#b0306a", "#00796b", "#6d4c41", "#4a4a4a"};

// `share` (clamped to 0 .. 1) as a percentage with one decimal, "47.6%".
std::string percent(double share) {
    const long tenths = std::lround(std::min(1.0, std::max(0.0, share)) * 1000);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

std::string openChart(const std::string& cls, int height, const std::string& title) {
    return "<svg class=\"chart " + cls + "\" width=\"100%\" height=\"" + std::to_string(height) +
           "\" role=\"img\"><title>" + escapeHtml(title) + "</title>";
}

// Appends a <text> element; `cls` may be empty.
void addText(std::string* svg, int y, const char* x, const std::string& content, const char* cls) {
    *svg += "<text x=\"";
    *svg += x;
    *svg += "\" y=\"";
    *svg += std::to_string(y);
    if (cls[0]) *svg += std::string("\" class=\"") + cls;
    *svg += "\">";
    *svg += escapeHtml(content);
    *svg += "</text>";
}

std::string text(int y, const char* x, const std::string& content, const char* cls) {
    std::string svg;
    addText(&svg, y, x, content, cls);
    return svg;
}

// Appends a labelled bar row at `y`: the label, the grey track (the scale's whole width) and
// the bar. Pages draw hundreds of these, so they are appended in place.
void addBarRow(std::string* svg, int y, const std::string& label, double share, const char* colour) {
    addText(svg, y + 12, "0", label, "");
    if (share < 0) return;
    static const std::string height = "\" height=\"" + std::to_string(kBarHeight) + "\" fill=\"";
    const std::string top = std::to_string(y + kBarTop);
    *svg += "<rect y=\"" + top + "\" width=\"100%" + height + "#ececec\"/><rect y=\"";
    *svg += top;
    *svg += "\" width=\"";
    *svg += percent(share);
    *svg += height;
    *svg += colour;
    *svg += "\"/>";
}

double largest(const ChartGroup& group) {
    double best = 0;
    for (const ChartBar& bar : group.bars) best = std::max(best, bar.value);
    return best;
}

}  // namespace

const char* seriesColour(int series) {
    const int n = static_cast<int>(sizeof kPalette / sizeof kPalette[0]);
    return kPalette[((series % n) + n) % n];
}

namespace {

// Appends one group as a panel of its own; its title reads out every bar's label.
void addGroupPanel(std::string* html, const ChartGroup& group) {
    std::string title = group.label;
    for (const ChartBar& bar : group.bars) title += "; " + bar.label;
    *html += openChart("grouped", kGroupHead + kBarRow * static_cast<int>(group.bars.size()), title);
    addText(html, 14, "0", group.label, "head");
    int y = kGroupHead;
    const double best = largest(group);
    for (const ChartBar& bar : group.bars) {
        const double share = bar.value < 0 ? -1 : best > 0 ? bar.value / best : 0;
        addBarRow(html, y, bar.label, share, seriesColour(bar.series));
        y += kBarRow;
    }
    *html += "</svg>\n";
}

}  // namespace

std::string groupedBarChart(const std::string& title, const std::vector<ChartGroup>& groups) {
    std::string html = "<figure class=\"chart\"><figcaption>" + escapeHtml(title) +
                       "</figcaption><div class=\"panels\">";
    html.reserve(groups.size() * (groups.empty() ? 0 : groups[0].bars.size() + 1) * kBarBytes);
    for (const ChartGroup& group : groups) addGroupPanel(&html, group);
    html += "</div></figure>\n";
    return html;
}

int referenceScale(int largest) {
    const int top = std::max(kReferenceScore, largest);
    return top + top / 20;
}

std::string referenceChart(const std::string& title, const std::vector<ReferenceBar>& bars,
                           int scaleMax) {
    const int height = kReferenceHead + kBarRow * static_cast<int>(bars.size());
    const double scale = scaleMax > 0 ? scaleMax : 1;
    const std::string mark = percent(kReferenceScore / scale);
    std::string svg = openChart("reference", height, title);
    int y = kReferenceHead;
    for (const ReferenceBar& bar : bars) {
        const std::string label =
            bar.label + ": " + (bar.score < 0 ? "not run" : std::to_string(bar.score));
        addBarRow(&svg, y, label, bar.score < 0 ? -1 : bar.score / scale, seriesColour(0));
        // The reference mark crosses the bar only, never the label above it.
        svg += "<line class=\"ref\" x1=\"" + mark + "\" x2=\"" + mark + "\" y1=\"" +
               std::to_string(y + kBarTop - 3) + "\" y2=\"" +
               std::to_string(y + kBarTop + kBarHeight + 3) + "\"/>";
        y += kBarRow;
    }
    return svg + "<text x=\"" + mark +
           "\" y=\"12\" text-anchor=\"middle\" class=\"note\">\xE2\x96\xBE reference "
           "1000</text></svg>\n";
}

std::string distributionChart(const ProcessorStanding& standing) {
    const int bins = static_cast<int>(standing.histogram.size());
    if (bins == 0) return std::string();
    const long long tallest = std::max<long long>(
        1, *std::max_element(standing.histogram.begin(), standing.histogram.end()));
    const int top = 18, bottom = top + kHistogramHeight;
    std::string svg =
        openChart("histogram", bottom + 18,
                  "Scores of the " + std::to_string(standing.count) +
                      " results with this processor, from " + std::to_string(standing.minScore) +
                      " to " + std::to_string(standing.maxScore) +
                      "; this result is in the marked bar") +
        "<rect y=\"" + std::to_string(top) + "\" width=\"100%\" height=\"" +
        std::to_string(kHistogramHeight) + "\" fill=\"#f4f4f4\"/>";
    for (int bin = 0; bin < bins; ++bin) {
        const long long count = standing.histogram[bin];
        const int h =
            count == 0 ? 0 : std::max<int>(2, static_cast<int>(count * kHistogramHeight / tallest));
        const bool own = bin == standing.resultBin;
        svg += "<rect x=\"" + percent((bin + 0.1) / bins) + "\" y=\"" + std::to_string(bottom - h) +
               "\" width=\"" + percent(0.8 / bins) + "\" height=\"" + std::to_string(h) +
               "\" fill=\"" + (own ? "#c25a00" : "#7d97bf") + "\"/>";
    }
    // The result's bucket also carries a marker in text, so colour is not the only cue.
    const double centre = (standing.resultBin + 0.5) / bins;
    svg += "<text x=\"" + percent(centre) + "\" y=\"12\" text-anchor=\"" +
           (centre < 0.15   ? "start"
            : centre > 0.85 ? "end"
                            : "middle") +
           "\" class=\"head\">\xE2\x96\xBC this result</text>";
    return svg + text(bottom + 14, "0", std::to_string(standing.minScore), "note") +
           "<text x=\"100%\" y=\"" + std::to_string(bottom + 14) +
           "\" text-anchor=\"end\" class=\"note\">" + std::to_string(standing.maxScore) +
           "</text></svg>\n";
}

}  // namespace zephyrant
