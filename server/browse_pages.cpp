// The result browser's list, search, comparison and standing pages (HTML).
#include "server/browse_pages.h"

#include <algorithm>
#include <cstdio>

#include "server/comparison.h"
#include "server/html.h"
#include "server/pages.h"

namespace zephyrant {
namespace {

// Bar length handed to scoreBar for the small bars in listing rows and in every comparison cell.
const int kSmallBar = 120;
// Width of the distribution chart's plotting area; bars are spaced by dividing it among the
// histogram's bins.
const int kChartWidth = 300;
// Height of the plotting area; the SVG is 16 units taller than this to leave room for the min and
// max score labels under the bars.
const int kChartHeight = 60;

// Table cell with its text HTML-escaped; numberCell needs no escaping because std::to_string gives
// only digits and a sign.
std::string cell(const std::string& text) { return "<td>" + escapeHtml(text) + "</td>"; }
std::string numberCell(long long value) {
    return "<td class=\"num\">" + std::to_string(value) + "</td>";
}

// Both the href and the visible text are escaped, so an & in a query string comes out as &amp;
// inside the attribute, which browsers read back as &.
std::string link(const std::string& href, const std::string& text) {
    return "<a href=\"" + escapeHtml(href) + "\">" + escapeHtml(text) + "</a>";
}

// Formats score/base as a multiplier with two decimals, e.g. score 150 against base 100 gives
// ×1.50; when scoreRatio refuses (negative score, or base of zero or less) the cell shows the dash
// instead.
std::string ratioText(int score, int base) {
    double ratio = 0;
    if (!scoreRatio(score, base, &ratio)) return "\xE2\x80\x93";  // en dash: nothing to compare
    char text[32];
    std::snprintf(text, sizeof text, "\xC3\x97%.2f", ratio);     // "×1.23"
    return text;
}

// Text filter input; maxlength is kMaxFilterText, the same limit standingSection uses to decide
// whether a processor name can become a search link.
std::string textField(const char* name, const char* label, const std::string& value) {
    return std::string("<label>") + label + " <input name=\"" + name + "\" value=\"" +
           escapeHtml(value) + "\" maxlength=\"" + std::to_string(kMaxFilterText) + "\" size=\"18\"></label>\n";
}

// Number input for a score bound; a negative value means the bound is unset and leaves the field
// empty, so 0 stays a real bound.
std::string scoreField(const char* name, const char* label, int value) {
    return std::string("<label>") + label + " <input name=\"" + name +
           "\" type=\"number\" min=\"0\" size=\"8\" value=\"" +
           (value >= 0 ? std::to_string(value) : std::string()) + "\"></label>\n";
}

// Builds the search form pre-filled from the current query; it submits to / by GET, so the filter
// lands in the query string that searchPage's page links also rebuild.
std::string searchForm(const SearchQuery& query) {
    const ResultFilter& f = query.filter;
    std::string html = "<form class=\"search\" method=\"get\" action=\"/\">\n" +
                       textField("processor", "Processor", f.processor) +
                       textField("platform", "Platform", f.platform) +
                       textField("os", "Operating system", f.os) +
                       textField("version", "Version", f.version) +
                       scoreField("min_score", "Score from", f.minScore) +
                       scoreField("max_score", "to", f.maxScore);
    // Only a non-default page size is carried through a new search, as a hidden field; the default
    // leaves per_page out of the form.
    if (query.pageSize != kDefaultPageSize)
        html += "<input type=\"hidden\" name=\"per_page\" value=\"" +
                std::to_string(query.pageSize) + "\">\n";
    return html + "<button type=\"submit\">Search</button> <a href=\"/\">All results</a>\n</form>\n";
}

// The listing sits in a form whose check boxes choose results to compare.
std::string listingTable(const std::vector<ResultListing>& results) {
    // An empty page gets a short notice instead of an empty table and a compare button with
    // nothing to tick.
    if (results.empty()) return "<p>No results on this page.</p>\n";
    std::string html = "<form method=\"get\" action=\"/compare\">\n<div class=\"wide\">"
                       "<table class=\"results\">\n<tr><th>Compare</th><th>Result</th>"
                       "<th>Score</th><th></th><th>Processor</th><th>Platform</th>"
                       "<th>Operating system</th><th>Version</th><th>Profile</th>"
                       "<th>Uploaded</th></tr>\n";
    // Each row's check box submits its result id under the name id, so ticking several sends
    // repeated id values to /compare; the profile cell stays empty when the result has no profile.
    for (const ResultListing& item : results) {
        const std::string id = std::to_string(item.id);
        html += "<tr><td><input type=\"checkbox\" name=\"id\" value=\"" + id +
                "\" aria-label=\"compare result " + id + "\"></td><td>" +
                link(viewPath(item.id), id) + "</td>" + numberCell(item.score) + "<td>" +
                scoreBar(item.score, kSmallBar) + "</td>" + cell(item.processor) +
                cell(item.platform) + cell(item.os) + cell(item.version) + "<td>" +
                (item.profile.empty() ? std::string() : link(profilePath(item.profile), item.profile)) +
                "</td>" + cell(formatTime(item.created)) + "</tr>\n";
    }
    // The form closes after the table, so the button submits only the boxes ticked on this page.
    return html + "</table></div>\n<p><button type=\"submit\">Compare the chosen results "
                  "(2 to 8)</button></p>\n</form>\n";
}

// Reports the total and the current page against pageCount(total, pageSize); the singular is
// chosen only when total is exactly 1.
std::string pageSummary(const SearchQuery& query, const ResultPage& results) {
    const long long pages = pageCount(results.total, query.pageSize);
    return "<p>" + std::to_string(results.total) + (results.total == 1 ? " result" : " results") +
           ", newest first; page " + std::to_string(query.page) + " of " + std::to_string(pages) +
           ".</p>\n";
}

// One side-by-side cell: score, ratio to the first result, bar, and a line of detail.
std::string compareCell(int score, int base, const std::string& detail) {
    // A negative score marks an absent value: the cell shows n/a with the detail line and no bar
    // or ratio.
    if (score < 0) return "<td class=\"num\">n/a<br><small>" + escapeHtml(detail) + "</small></td>";
    // The ratio is to base, the first column's score, so the first column reads ×1.00 whenever
    // that score is positive; detail adds a second line only when it is non-empty.
    return "<td class=\"num\">" + std::to_string(score) + " <small>" + ratioText(score, base) +
           "</small><br>" + scoreBar(score, kSmallBar) +
           (detail.empty() ? std::string() : "<br><small>" + escapeHtml(detail) + "</small>") +
           "</td>";
}

// Used where a result has no entry at all for the row, unlike compareCell's n/a for a negative
// score.
std::string missingCell() { return "<td class=\"num\"><small>not run</small></td>"; }

// Opens a comparison table with fixed column widths, so that all of a page's tables line up.
std::string openCompareTable(size_t columns, const char* kind) {
    // Total width is the 11em label column plus 10em per result, e.g. 3 results give 11 + 30 =
    // 41em, the sum of the col widths that follow.
    std::string html = "<div class=\"wide\"><table class=\"compare " + std::string(kind) +
                       "\" style=\"width:" + std::to_string(11 + 10 * columns) +
                       "em\"><colgroup><col style=\"width:11em\">";
    for (size_t i = 0; i < columns; ++i) html += "<col style=\"width:10em\">";
    return html + "</colgroup>\n";
}

// Header row with a caller-chosen label over the row titles and, over each column, a link to that
// result's page; columns follow the order of results.
std::string headerRow(const std::vector<StoredResult>& results, const std::string& first) {
    std::string html = "<tr><th>" + escapeHtml(first) + "</th>";
    for (const StoredResult& result : results)
        html += "<th>" + link(viewPath(result.id), "Result " + std::to_string(result.id)) + "</th>";
    return html + "</tr>\n";
}

// Every score here is compared with results[0], so the caller must pass at least one result.
std::string overviewTable(const std::vector<StoredResult>& results) {
    std::string html = openCompareTable(results.size(), "overview") + headerRow(results, "");
    html += "<tr><th>Zephyrant Score</th>";
    for (const StoredResult& r : results)
        html += compareCell(r.summary.score, results[0].summary.score, std::string());
    html += "</tr>\n<tr><th>Version</th>";
    for (const StoredResult& r : results) html += cell(r.summary.version);
    html += "</tr>\n<tr><th>Uploaded</th>";
    for (const StoredResult& r : results) html += cell(formatTime(r.created));
    html += "</tr>\n<tr><th>Profile</th>";
    // Results without a profile get an empty cell instead of a link to an empty profile path.
    for (const StoredResult& r : results)
        html += "<td>" + (r.profile.empty() ? std::string() : link(profilePath(r.profile), r.profile)) + "</td>";
    return html + "</tr>\n</table></div>\n";
}

// One row per metric name as aligned by alignMetrics, in order of first appearance; a result
// lacking that metric gets an empty cell.
std::string metricTable(const std::vector<StoredResult>& results) {
    std::string html = "<h2>System Information</h2>\n" + openCompareTable(results.size(), "system") +
                       headerRow(results, "");
    for (const ComparedMetric& metric : alignMetrics(results)) {
        html += "<tr><th>" + escapeHtml(metric.name) + "</th>";
        for (const MetricSummary* value : metric.cells) html += cell(value ? value->value : "");
        html += "</tr>\n";
    }
    return html + "</table></div>\n";
}

// A missing section maps to -1, which compareCell and scoreRatio treat as nothing to compare.
int sectionScore(const SectionSummary* section) { return section ? section->score : -1; }

std::string sectionsTable(const std::vector<ComparedSection>& sections,
                          const std::vector<StoredResult>& results) {
    std::string html = "<h2>Sections</h2>\n" + openCompareTable(results.size(), "sections") +
                       headerRow(results, "Section");
    for (const ComparedSection& section : sections) {
        html += "<tr><th>" + escapeHtml(section.name) + "</th>";
        for (const SectionSummary* s : section.cells)
            html += s ? compareCell(s->score, sectionScore(section.cells[0]), std::string()) : missingCell();
        html += "</tr>\n";
    }
    return html + "</table></div>\n";
}

// Row label: benchmark name, thread count (singular only for exactly 1) and vector or scalar, the
// same three keys alignSections matches runs on.
std::string runLabel(const ComparedRun& run) {
    return escapeHtml(run.benchmark) + "<br><small>" + std::to_string(run.threads) +
           (run.threads == 1 ? " thread, " : " threads, ") + (run.simd ? "vector" : "scalar") +
           "</small>";
}

std::string runsTable(const ComparedSection& section, const std::vector<StoredResult>& results) {
    // A section without runs produces nothing, so comparePage can call this for every section.
    if (section.runs.empty()) return std::string();
    std::string html = "<h2>" + escapeHtml(section.name) + "</h2>\n" +
                       openCompareTable(results.size(), "benchmarks") + headerRow(results, "Benchmark");
    for (const ComparedRun& run : section.runs) {
        html += "<tr><th>" + runLabel(run) + "</th>";
        // Base is the first result's score for this run, or -1 when the first result did not run
        // it; each cell's detail line is that run's comment.
        const int base = run.cells[0] ? run.cells[0]->score : -1;
        for (const ResultSummary* r : run.cells)
            html += r ? compareCell(r->score, base, r->comment) : missingCell();
        html += "</tr>\n";
    }
    return html + "</table></div>\n";
}

// Manual comparison form; ids are joined with commas into the text field, e.g. {12, 40} gives
// 12,40, and an empty list leaves it blank so the placeholder shows.
std::string compareForm(const std::vector<int>& ids) {
    std::string list;
    for (int id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    return "<form method=\"get\" action=\"/compare\"><label>Compare results <input name=\"ids\" "
           "value=\"" + list + "\" size=\"30\" placeholder=\"e.g. 12,40,57\"></label> "
           "<button type=\"submit\">Compare</button></form>\n";
}

}  // namespace

// Builds a /compare link with ids comma-separated in the given order, e.g. {7, 3} gives
// /compare?ids=7,3; order matters because the first id becomes the ratio base.
std::string comparePath(const std::vector<int>& ids) {
    std::string path = "/compare?ids=";
    for (size_t i = 0; i < ids.size(); ++i) path += (i ? "," : "") + std::to_string(ids[i]);
    return path;
}

// Page navigation; href maps a page number to its URL and its result is escaped here, so callers
// return raw paths.
std::string pageLinks(long long page, long long pages,
                      const std::function<std::string(long long)>& href) {
    // Nothing to navigate when there is at most one page and the current one is the first; zero
    // pages with page 1 also returns empty.
    if (pages <= 1 && page <= 1) return std::string();
    std::string html = "<nav class=\"pages\" aria-label=\"pages\">";
    if (page > 1) html += "<a href=\"" + escapeHtml(href(page - 1)) + "\" rel=\"prev\">\xC2\xAB Newer</a>";
    long long last = 0;
    // Candidates are the first page, two pages either side of the current one and the last,
    // ascending when page lies within 1..pages; out-of-range and already printed numbers are
    // skipped, e.g. page 6 of 20 prints 1, gap, 4 5 6 7 8, gap, 20.
    for (long long n : {1LL, page - 2, page - 1, page, page + 1, page + 2, pages}) {
        if (n < 1 || n > pages || n <= last) continue;
        // A gap marker goes in whenever the number about to be printed is not the one after the
        // last printed, e.g. between 1 and 4.
        if (n > last + 1) html += "<span>\xE2\x80\xA6 </span>";
        // The current page is bold text, not a link.
        html += n == page ? "<strong>" + std::to_string(n) + "</strong>"
                          : "<a href=\"" + escapeHtml(href(n)) + "\">" + std::to_string(n) + "</a>";
        last = n;
    }
    // An older link appears only while later pages remain; a page past the last still gets the
    // newer link but no older one.
    if (page < pages) html += "<a href=\"" + escapeHtml(href(page + 1)) + "\" rel=\"next\">Older \xC2\xBB</a>";
    return html + "</nav>\n";
}

std::string searchPage(const SearchQuery& query, const ResultPage& results) {
    // The page links are built once and placed both above and below the listing.
    const long long pages = pageCount(results.total, query.pageSize);
    // Page n's link is the query text searchQueryText gives for that page; when it comes back
    // empty the link falls back to /.
    auto href = [&query](long long n) {
        const std::string text = searchQueryText(query, n, kDefaultPageSize);
        return text.empty() ? std::string("/") : "/?" + text;
    };
    const std::string links = pageLinks(query.page, pages, href);
    return htmlPage("Zephyrant Result Browser",
                    "<h1>Results</h1>\n" + searchForm(query) + pageSummary(query, results) + links +
                        listingTable(results.results) + links + scaleNote() +
                        "<h2>Compare by number</h2>\n" + compareForm({}));
}

// Same listing as the search page for one profile's results, with page links built from the
// profile path instead of the search query.
std::string profileListPage(const std::string& profile, const SearchQuery& query,
                            const ResultPage& results) {
    const long long pages = pageCount(results.total, query.pageSize);
    // A non-default page size is kept on every link, and page 1 carries no page parameter, so with
    // the default size its link is the plain profile path.
    auto href = [&](long long n) {
        std::string path = profilePath(profile);
        if (query.pageSize != kDefaultPageSize) path += "&per_page=" + std::to_string(query.pageSize);
        return n > 1 ? path + "&page=" + std::to_string(n) : path;
    };
    const std::string links = pageLinks(query.page, pages, href);
    return htmlPage("Zephyrant profile " + profile,
                    "<h1>Profile " + escapeHtml(profile) + "</h1>\n" + pageSummary(query, results) +
                        links + listingTable(results.results) + links);
}

// Reads results[0], so it needs at least one result; the ids, in the same order, pre-fill the form
// at the bottom so the set can be edited and resubmitted.
std::string comparePage(const std::vector<StoredResult>& results) {
    std::vector<int> ids;
    for (const StoredResult& r : results) ids.push_back(r.id);
    // Sections are aligned once and shared by the sections table and the per-section benchmark
    // tables, so both list sections in the same order.
    const std::vector<ComparedSection> sections = alignSections(results);
    std::string body = "<h1>Comparison of " + std::to_string(results.size()) + " results</h1>\n"
                       "<p>Ratios (\xC3\x97) are to the first result, result " +
                       std::to_string(results[0].id) + ".</p>\n" + overviewTable(results) +
                       scaleNote() + metricTable(results) + sectionsTable(sections, results);
    for (const ComparedSection& section : sections) body += runsTable(section, results);
    return htmlPage("Zephyrant comparison", body + compareForm(ids));
}

// Draws standing.histogram as an SVG bar chart, one bar per bin, with the result's own bin in a
// different colour; no bins gives no chart.
std::string distributionChart(const ProcessorStanding& standing) {
    const size_t bins = standing.histogram.size();
    if (bins == 0) return std::string();
    // At least 1, so an all-zero histogram does not divide by zero when bar heights are scaled.
    const long long tallest = std::max<long long>(1, *std::max_element(standing.histogram.begin(),
                                                                       standing.histogram.end()));
    // Integer division: 300 units over 20 bins gives bars 15 units apart, each drawn 13 wide with
    // a unit of space on either side.
    const int barWidth = kChartWidth / static_cast<int>(bins);
    std::string svg = "<svg width=\"" + std::to_string(kChartWidth) + "\" height=\"" +
                      std::to_string(kChartHeight + 16) + "\" viewBox=\"0 0 " +
                      std::to_string(kChartWidth) + " " + std::to_string(kChartHeight + 16) +
                      "\" role=\"img\" aria-label=\"scores of results with this processor, from " +
                      std::to_string(standing.minScore) + " to " + std::to_string(standing.maxScore) +
                      "\"><rect width=\"" + std::to_string(kChartWidth) + "\" height=\"" +
                      std::to_string(kChartHeight) + "\" fill=\"#f6f6f6\"/>";
    for (size_t bin = 0; bin < bins; ++bin) {
        const long long count = standing.histogram[bin];
        // Height scales with the tallest bin, e.g. with tallest 50 a count of 25 gives 30; a
        // nonzero count that rounds below 2 is raised to 2 so it stays visible, and an empty bin
        // draws nothing.
        const int height = count == 0 ? 0 : std::max<int>(2, static_cast<int>(count * kChartHeight / tallest));
        // The bin equal to standing.resultBin is highlighted; a resultBin outside 0..bins-1
        // highlights none.
        const bool own = static_cast<int>(bin) == standing.resultBin;
        svg += "<rect x=\"" + std::to_string(static_cast<int>(bin) * barWidth + 1) + "\" y=\"" +
               std::to_string(kChartHeight - height) + "\" width=\"" + std::to_string(barWidth - 2) +
               "\" height=\"" + std::to_string(height) + "\" fill=\"" +
               (own ? "#d9822b" : "#3b6fc4") + "\"/>";
    }
    // Min and max score labels sit under the plotting area, left- and right-aligned at its edges.
    return svg + "<text x=\"0\" y=\"" + std::to_string(kChartHeight + 13) +
           "\" font-size=\"11\">" + std::to_string(standing.minScore) + "</text><text x=\"" +
           std::to_string(kChartWidth) + "\" y=\"" + std::to_string(kChartHeight + 13) +
           "\" font-size=\"11\" text-anchor=\"end\">" + std::to_string(standing.maxScore) +
           "</text></svg>\n";
}

// Standing block for one result's page: rank and chart among results with the same processor,
// links to compare with those results, and a free-form compare form.
std::string standingSection(const StoredResult& result, const ProcessorStanding* standing,
                            const std::vector<ResultListing>& others) {
    std::string processor;
    // The processor text is the value of the metric with id 6; if several match the last wins, and
    // if none match it stays empty.
    for (const MetricSummary& metric : result.summary.metrics)
        if (metric.id == 6) processor = metric.value;
    std::string html = "<h2>Among results with this processor</h2>\n";
    // The rank line and chart appear only when a standing exists and counts at least one result,
    // which also keeps the next division from dividing by zero.
    if (standing && standing->count > 0) {
        // Rounds rank*100/count up, e.g. rank 3 of 40 gives 339/40 = 8, so top 8%; rank 1 of 1
        // gives 100%.
        const long long top = (standing->rank * 100 + standing->count - 1) / standing->count;
        html += "<p>Rank " + std::to_string(standing->rank) + " of " +
                std::to_string(standing->count) + " with processor " + escapeHtml(processor) +
                " (top " + std::to_string(top) + "%). " +
                (processor.size() <= kMaxFilterText  // longer text is no filter a search takes
                     ? link("/?processor=" + encodeQueryValue(processor), "List them") + "."
                     : std::string()) + "</p>\n" +
                distributionChart(*standing) +
                "<p><small>Scores of these results; this one is the orange bar.</small></p>\n";
    }
    std::string choices;
    // Each other result links to a two-result comparison with this result first, so this result is
    // the ratio base.
    for (const ResultListing& other : others)
        choices += "<li>" + link(comparePath({result.id, other.id}),
                                 "Compare with result " + std::to_string(other.id)) + " (score " +
                   std::to_string(other.score) + ", " + escapeHtml(formatTime(other.created)) + ")</li>\n";
    // The list and its heading appear only when there is at least one other result.
    if (!choices.empty()) html += "<p>Other results with this processor:</p>\n<ul>\n" + choices + "</ul>\n";
    // The hidden id field sends this result's id along with whatever ids the visitor types.
    return html + "<form method=\"get\" action=\"/compare\"><input type=\"hidden\" name=\"id\" value=\"" +
           std::to_string(result.id) + "\"><label>Compare with results <input name=\"ids\" "
           "size=\"20\" placeholder=\"e.g. 12,40\"></label> <button type=\"submit\">Compare"
           "</button></form>\n";
}

}  // namespace zephyrant
