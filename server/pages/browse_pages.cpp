// The result browser's list, search, comparison and standing pages (HTML).
#include "server/pages/browse_pages.h"

#include <algorithm>
#include <cmath>

#include "output/format_result.h"
#include "server/pages/charts.h"
#include "server/pages/comparison.h"
#include "server/pages/html.h"
#include "server/pages/pages.h"

namespace zephyrant {
namespace {

// The length argument given to scoreBar for the small bar beside each score in the listing.
const int kSmallBar = 120;
// Ratios this close to 1 count as the same: runs of one machine differ by about as much.
const double kSameShare = 0.02;
// Up to this many results, a section's chart and table sit side by side on a wide window.
const size_t kPairedColumns = 4;
// Shares ("top 10%") only among at least this many results.
const long long kShareCrowd = 10;

// Escapes its text, so database values reach the page as text and never as markup.
std::string cell(const std::string& text) { return "<td>" + escapeHtml(text) + "</td>"; }
std::string numberCell(long long value) {
    return "<td class=\"num\">" + std::to_string(value) + "</td>";
}

std::string link(const std::string& href, const std::string& text) {
    return "<a href=\"" + escapeHtml(href) + "\">" + escapeHtml(text) + "</a>";
}

// Rounds the ratio to hundredths and pads the cents to two digits. A ratio of 1.234 gives 123
// hundredths, shown as "×1.23". A ratio of 1.05 gives 105 hundredths, so cents is 5 and is padded
// to "×1.05".
std::string ratioText(int score, int base) {
    double ratio = 0;
    if (!scoreRatio(score, base, &ratio)) return "\xE2\x80\x93";  // en dash: nothing to compare
    const long long hundredths = std::llround(ratio * 100);
    const int cents = static_cast<int>(hundredths % 100);
    return "\xC3\x97" + std::to_string(hundredths / 100) + (cents < 10 ? ".0" : ".") +
           std::to_string(cents);  // "×1.23"
}

// The input's maxlength is kMaxFilterText, the same length standingSection checks before offering
// processor text as a search link.
std::string textField(const char* name, const char* label, const std::string& value) {
    return std::string("<label>") + label + " <input name=\"" + name + "\" value=\"" +
           escapeHtml(value) + "\" maxlength=\"" + std::to_string(kMaxFilterText) + "\" size=\"18\"></label>\n";
}

// A negative value means no bound was given and leaves the box empty.
std::string scoreField(const char* name, const char* label, int value) {
    return std::string("<label>") + label + " <input name=\"" + name +
           "\" type=\"number\" min=\"0\" size=\"8\" value=\"" +
           (value >= 0 ? std::to_string(value) : std::string()) + "\"></label>\n";
}

// The form submits by GET to "/", so each field becomes a query parameter of the search page.
std::string searchForm(const SearchQuery& query) {
    const ResultFilter& f = query.filter;
    std::string html = "<form class=\"search\" method=\"get\" action=\"/\">\n" +
                       textField("processor", "Processor", f.processor) +
                       textField("platform", "Platform", f.platform) +
                       textField("os", "Operating system", f.os) +
                       textField("version", "Version", f.version) +
                       scoreField("min_score", "Score from", f.minScore) +
                       scoreField("max_score", "to", f.maxScore);
    // A page size other than the default is carried along as a hidden field, so a new search keeps
    // it. The default is left out of the URL.
    if (query.pageSize != kDefaultPageSize)
        html += "<input type=\"hidden\" name=\"per_page\" value=\"" +
                std::to_string(query.pageSize) + "\">\n";
    return html + "<button type=\"submit\">Search</button> <a href=\"/\">All results</a>\n</form>\n";
}

// The listing sits in a form whose check boxes choose results to compare.
std::string listingTable(const std::vector<ResultListing>& results) {
    // With no rows, neither the table nor the comparison form is written.
    if (results.empty()) return "<p>No results on this page.</p>\n";
    std::string html =
        "<form method=\"get\" action=\"/compare\">\n<div class=\"wide\" tabindex=\"0\">"
        "<table class=\"results\">\n<tr><th>Compare</th><th>Result</th>"
        "<th>Score</th><td></td><th>Processor</th><th>Platform</th>"
        "<th>Operating system</th><th>Version</th><th>Profile</th>"
        "<th>Uploaded</th></tr>\n";
    for (const ResultListing& item : results) {
        const std::string id = std::to_string(item.id);
        // Every check box is named "id", so the results the user checks reach /compare as repeated
        // id parameters.
        html += "<tr><td><input type=\"checkbox\" name=\"id\" value=\"" + id +
                "\" aria-label=\"compare result " + id + "\"></td><td>" +
                link(viewPath(item.id), id) + "</td>" + numberCell(item.score) + "<td>" +
                scoreBar(item.score, kSmallBar) + "</td>" + cell(item.processor) +
                cell(item.platform) + cell(item.os) + cell(item.version) + "<td>" +
                (item.profile.empty() ? std::string() : link(profilePath(item.profile), item.profile)) +
                "</td>" + cell(formatTime(item.created)) + "</tr>\n";
    }
    return html + "</table></div>\n<p><button type=\"submit\">Compare the chosen results "
                  "(2 to 8)</button></p>\n</form>\n";
}

// The "page N of M" part is given only when pageNeighbours says numbered paging applies. In that
// case results.total is used to count the pages.
std::string pageSummary(const SearchQuery& query, const ResultPage& results) {
    if (!pageNeighbours(query, results).numbered)
        return "<p>" + resultCountText(results) + ", newest first.</p>\n";
    const long long pages = pageCount(results.total, query.pageSize);
    return "<p>" + resultCountText(results) + ", newest first; page " + std::to_string(query.page) +
           " of " + std::to_string(pages) + ".</p>\n";
}

// +1 when `score` is better than `base`, -1 worse, 0 about the same; false: nothing to compare.
bool ratioDirection(int score, int base, int* direction) {
    double ratio = 0;
    if (!scoreRatio(score, base, &ratio)) return false;
    *direction = ratio >= 1 + kSameShare ? 1 : ratio <= 1 - kSameShare ? -1 : 0;
    return true;
}

// A ratio to the first result in words as well as colour: "▲ ×1.70", "▼ ×0.40", "= ×1.01".
std::string ratioBadge(int score, int base) {
    int direction = 0;
    if (!ratioDirection(score, base, &direction)) return std::string();
    // The class (up, down or same) sets the colour. The arrow or equals sign carries the same
    // meaning for readers who cannot see colour.
    return std::string("<span class=\"r ") +
           (direction > 0   ? "up\">\xE2\x96\xB2 "
            : direction < 0 ? "down\">\xE2\x96\xBC "
                            : "same\">= ") +
           ratioText(score, base) + "</span>";
}

std::string idList(const std::vector<StoredResult>& results) {
    std::string list;
    for (const StoredResult& r : results) list += (list.empty() ? "" : ", ") + std::to_string(r.id);
    return list;
}

// One side-by-side cell: score, ratio to the first result (not in the first column), detail.
std::string compareCell(int score, int base, bool first, const std::string& detail) {
    const std::string small =
        detail.empty() ? std::string() : "<br><small>" + escapeHtml(detail) + "</small>";
    if (score < 0) return "<td class=\"num\">n/a" + small + "</td>";
    return "<td class=\"num\">" + std::to_string(score) +
           (first ? std::string() : " " + ratioBadge(score, base)) + small + "</td>";
}

// Shown where a result has no such section or run at all (a null cell), as distinct from a present
// cell with a negative score.
std::string missingCell() { return "<td class=\"num\"><small>not run</small></td>"; }

std::string openCompareTable(const char* kind, const std::string& caption) {
    return "<div class=\"wide\" tabindex=\"0\"><table class=\"compare " + std::string(kind) + "\"><caption>" +
           escapeHtml(caption) + "</caption>\n";
}

// Each column's swatch uses seriesColour(i). chartBar sets the same index i as the bar's series,
// so table columns and chart bars share colours.
std::string headerRow(const std::vector<StoredResult>& results, const std::string& first) {
    // An empty corner is a plain cell: a header must name something.
    std::string html =
        first.empty() ? "<tr><td></td>" : "<tr><th scope=\"col\">" + escapeHtml(first) + "</th>";
    for (size_t i = 0; i < results.size(); ++i)
        html += "<th scope=\"col\"><span class=\"sw\" style=\"background:" +
                std::string(seriesColour(static_cast<int>(i))) + "\"></span>" +
                link(viewPath(results[i].id), "Result " + std::to_string(results[i].id)) + "</th>";
    return html + "</tr>\n";
}

std::string rowHead(const std::string& html) { return "<tr><th scope=\"row\">" + html + "</th>"; }

// A result without the section counts as -1, which compareCell shows as "n/a" and chartBar labels
// "not run".
int sectionScore(const SectionSummary* section) { return section ? section->score : -1; }

// Overall score, section scores, version, upload time and profile, one column per result.
std::string summaryTable(const std::vector<StoredResult>& results,
                         const std::vector<ComparedSection>& sections) {
    // Indexes results[0] without a check, so `results` must not be empty. Every ratio on the page
    // is taken against that first result.
    std::string html = openCompareTable("summary", "Scores and uploads") + headerRow(results, "") +
                       rowHead("Zephyrant Score");
    for (size_t i = 0; i < results.size(); ++i)
        html +=
            compareCell(results[i].summary.score, results[0].summary.score, i == 0, std::string());
    html += "</tr>\n";
    for (const ComparedSection& section : sections) {
        html += rowHead(escapeHtml(section.name));
        // Section cells run parallel to `results`. The base is the first result's section score,
        // which is -1 when the first result lacks the section.
        for (size_t i = 0; i < section.cells.size(); ++i)
            html += section.cells[i]
                        ? compareCell(section.cells[i]->score, sectionScore(section.cells[0]),
                                      i == 0, std::string())
                        : missingCell();
        html += "</tr>\n";
    }
    html += rowHead("Version");
    for (const StoredResult& r : results) html += cell(r.summary.version);
    html += "</tr>\n" + rowHead("Uploaded");
    for (const StoredResult& r : results) html += cell(formatTime(r.created));
    html += "</tr>\n" + rowHead("Profile");
    for (const StoredResult& r : results)
        html += "<td>" + (r.profile.empty() ? std::string() : link(profilePath(r.profile), r.profile)) + "</td>";
    return html + "</tr>\n</table></div>\n";
}

// Returns the plain label for the first result, for a result that was not run, and when no ratio
// can be taken. Otherwise it appends the ratio and a word, such as ", ×1.70 ▲ better".
std::string chartLabel(const StoredResult& result, const std::string& value, int score, int base,
                       bool first) {
    const std::string label = "Result " + std::to_string(result.id) + ": " + value;
    int direction = 0;
    if (first || score < 0 || !ratioDirection(score, base, &direction)) return label;
    return label + ", " + ratioText(score, base) +
           (direction > 0   ? " \xE2\x96\xB2 better"
            : direction < 0 ? " \xE2\x96\xBC worse"
                            : " = same");
}

// The bar's series is the result's column index, which keeps its colour equal to that column's
// header swatch.
ChartBar chartBar(const std::vector<StoredResult>& results, size_t i, int score, int base,
                  const std::string& value) {
    ChartBar bar;
    bar.series = static_cast<int>(i);
    bar.value = score;
    bar.label = chartLabel(results[i], score < 0 ? "not run" : value, score, base, i == 0);
    return bar;
}

std::string summaryChart(const std::vector<StoredResult>& results,
                         const std::vector<ComparedSection>& sections) {
    // The first group holds the overall score. Each section then adds one group, in the order of
    // `sections`, with one bar per result.
    std::vector<ChartGroup> groups(1);
    groups[0].label = "Zephyrant Score";
    for (size_t i = 0; i < results.size(); ++i)
        groups[0].bars.push_back(chartBar(results, i, results[i].summary.score,
                                          results[0].summary.score,
                                          std::to_string(results[i].summary.score)));
    for (const ComparedSection& section : sections) {
        ChartGroup group;
        group.label = section.name;
        for (size_t i = 0; i < section.cells.size(); ++i) {
            const int score = sectionScore(section.cells[i]);
            group.bars.push_back(
                chartBar(results, i, score, sectionScore(section.cells[0]), std::to_string(score)));
        }
        groups.push_back(group);
    }
    return groupedBarChart("Zephyrant Score and section scores of results " + idList(results) +
                               "; each row's best result fills the width",
                           groups);
}

// Metrics with the same value in every result collapse into one row; in the others, cells that
// differ from the first result's are marked.
std::string metricTable(const std::vector<StoredResult>& results) {
    // `same` collects a one-line list of metrics whose value is equal in every result. `rows`
    // collects table rows for all the other metrics.
    std::string same, rows;
    for (const ComparedMetric& metric : alignMetrics(results)) {
        bool alike = true;
        for (const MetricSummary* value : metric.cells)
            alike = alike && value && metric.cells[0] && value->value == metric.cells[0]->value;
        if (alike) {
            // Here `alike` guarantees that cells[0] exists.
            const std::string& value = metric.cells[0]->value;
            same += (same.empty() ? "" : "; ") + escapeHtml(metric.name) + " <b>" +
                    (value.empty() ? std::string("\xE2\x80\x93") : escapeHtml(value)) + "</b>";
            continue;
        }
        rows += rowHead(escapeHtml(metric.name));
        // A missing cell counts as empty text, both for the first value and for the comparison
        // below. A missing value matches a first value that is empty.
        const std::string first = metric.cells[0] ? metric.cells[0]->value : std::string();
        for (size_t i = 0; i < metric.cells.size(); ++i) {
            const std::string value = metric.cells[i] ? metric.cells[i]->value : std::string();
            // Only columns after the first are marked, since the first result is what the others
            // are measured against.
            rows += i > 0 && value != first ? "<td class=\"diff\">" + escapeHtml(value) + "</td>"
                                            : cell(value);
        }
        rows += "</tr>\n";
    }
    std::string html = "<h2>System Information</h2>\n";
    if (!same.empty()) html += "<p class=\"same\"><b>Same on all:</b> " + same + ".</p>\n";
    // When all metrics are alike, only the heading and the "Same on all" line are written.
    if (rows.empty()) return html;
    return html + "<p>Highlighted values differ from the first result's.</p>\n" +
           openCompareTable("system", "Values that differ") + headerRow(results, "") + rows +
           "</table></div>\n";
}

// The HTML form of the run name for table row heads. runText gives the same words as plain text
// for chart labels.
std::string runLabel(const ComparedRun& run) {
    return escapeHtml(run.benchmark) + "<br><small>" + std::to_string(run.threads) +
           (run.threads == 1 ? " thread, " : " threads, ") + (run.simd ? "vector" : "scalar") +
           "</small>";
}

std::string runText(const ComparedRun& run) {
    return run.benchmark + ", " + std::to_string(run.threads) +
           (run.threads == 1 ? " thread, " : " threads, ") + (run.simd ? "vector" : "scalar");
}

// The rate as the document wrote it, or made from the number and unit where it wrote none.
std::string rateText(const ResultSummary& run, int units) {
    if (!run.comment.empty()) return run.comment;
    return formatResult(static_cast<float>(run.rate), static_cast<BenchmarkUnit>(units));
}

std::string runsChart(const ComparedSection& section, const std::vector<StoredResult>& results) {
    std::vector<ChartGroup> groups;
    for (const ComparedRun& run : section.runs) {
        ChartGroup group;
        group.label = runText(run);
        // When the first result did not run this benchmark, the base is -1. chartLabel then adds
        // no ratio, and compareCell gives none wherever ratioBadge finds nothing to compare.
        const int base = run.cells[0] ? run.cells[0]->score : -1;
        for (size_t i = 0; i < run.cells.size(); ++i) {
            const ResultSummary* r = run.cells[i];
            group.bars.push_back(
                chartBar(results, i, r ? r->score : -1, base, r ? rateText(*r, run.units) : ""));
        }
        groups.push_back(group);
    }
    return groupedBarChart(section.name + ": rates of results " + idList(results) +
                               "; each benchmark's best result fills the width",
                           groups);
}

std::string runsTable(const ComparedSection& section, const std::vector<StoredResult>& results) {
    std::string html =
        openCompareTable("benchmarks", section.name + " scores") + headerRow(results, "Benchmark");
    for (const ComparedRun& run : section.runs) {
        html += rowHead(runLabel(run));
        const int base = run.cells[0] ? run.cells[0]->score : -1;
        for (size_t i = 0; i < run.cells.size(); ++i) {
            const ResultSummary* r = run.cells[i];
            html +=
                r ? compareCell(r->score, base, i == 0, rateText(*r, run.units)) : missingCell();
        }
        html += "</tr>\n";
    }
    return html + "</table></div>\n";
}

// A chart beside its table where the window is wide enough and there are few columns.
std::string pair(const std::string& chart, const std::string& table, size_t columns) {
    return sideBySide(chart, table, columns <= kPairedColumns);
}

// Sections without any runs produce no heading, chart or table.
std::string sectionPart(const ComparedSection& section, const std::vector<StoredResult>& results) {
    if (section.runs.empty()) return std::string();
    return "<h2>" + escapeHtml(section.name) + "</h2>\n" + runsChart(section, results) +
           runsTable(section, results);
}

// The field is named "ids" and takes a comma-separated list. An empty `ids` leaves the field
// blank, showing only the placeholder.
std::string compareForm(const std::vector<int>& ids) {
    std::string list;
    for (int id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    return "<form method=\"get\" action=\"/compare\"><label>Compare results <input name=\"ids\" "
           "value=\"" + list + "\" size=\"30\" placeholder=\"e.g. 12,40,57\"></label> "
           "<button type=\"submit\">Compare</button></form>\n";
}

}  // namespace

// For example, {12, 40} gives "/compare?ids=12,40".
std::string comparePath(const std::vector<int>& ids) {
    std::string path = "/compare?ids=";
    for (size_t i = 0; i < ids.size(); ++i) path += (i ? "," : "") + std::to_string(ids[i]);
    return path;
}

// Links to the first page, the last page and up to two pages on each side of the current one, with
// an ellipsis for each gap. For page 6 of 10, the candidates 1, 4, 5, 6, 7, 8, 10 give "1 … 4 5
// [6] 7 8 … 10".
std::string pageLinks(long long page, long long pages,
                      const std::function<std::string(long long)>& href) {
    // A page past the last still gets a navigation bar, so the reader has a way back.
    if (pages <= 1 && page <= 1) return std::string();
    std::string html = "<nav class=\"pages\" aria-label=\"pages\">";
    if (page > 1) html += "<a href=\"" + escapeHtml(href(page - 1)) + "\" rel=\"prev\">\xC2\xAB Newer</a>";
    long long last = 0;
    for (long long n : {1LL, page - 2, page - 1, page, page + 1, page + 2, pages}) {
        // Skipping any n at or below `last` drops duplicates and out-of-order candidates. For
        // example, page 1 produces candidate 1 twice but only one link.
        if (n < 1 || n > pages || n <= last) continue;
        if (n > last + 1) html += "<span>\xE2\x80\xA6 </span>";
        html += n == page ? "<strong>" + std::to_string(n) + "</strong>"
                          : "<a href=\"" + escapeHtml(href(n)) + "\">" + std::to_string(n) + "</a>";
        last = n;
    }
    if (page < pages) html += "<a href=\"" + escapeHtml(href(page + 1)) + "\" rel=\"next\">Older \xC2\xBB</a>";
    return html + "</nav>\n";
}

// Numbered links while the count is exact; else Newest, Newer and Older by key, which cost the
// same at any depth of a large table.
std::string listLinks(const SearchQuery& query, const ResultPage& results,
                      const std::function<std::string(const PagePosition&)>& href) {
    const PageNeighbours n = pageNeighbours(query, results);
    if (n.numbered) {
        // Numbered positions carry only a page number, with no before or after key.
        return pageLinks(query.page, pageCount(results.total, query.pageSize), [&](long long page) {
            PagePosition at;
            at.page = page;
            return href(at);
        });
    }
    if (!n.hasNewer && !n.hasOlder) return std::string();
    std::string html = "<nav class=\"pages\" aria-label=\"pages\">";
    if (n.hasNewer) {
        html += "<a href=\"" + escapeHtml(href(PagePosition())) + "\">\xC2\xAB Newest</a> ";
        // The Newer link appears only when its position has an after key. Otherwise only Newest
        // leads back.
        if (n.newer.after > 0)
            html += "<a href=\"" + escapeHtml(href(n.newer)) + "\" rel=\"prev\">\xE2\x80\xB9 Newer</a> ";
    }
    if (n.hasOlder)
        html += "<a href=\"" + escapeHtml(href(n.older)) + "\" rel=\"next\">Older \xE2\x80\xBA</a>";
    return html + "</nav>\n";
}

std::string searchPage(const SearchQuery& query, const ResultPage& results) {
    // When the query text is empty, the link is the bare "/" rather than "/?".
    auto href = [&query](const PagePosition& at) {
        const std::string text = searchQueryText(query, at, kDefaultPageSize);
        return text.empty() ? std::string("/") : "/?" + text;
    };
    const std::string links = listLinks(query, results, href);
    // The data links give this page's rows: the CSV always says its page size, as its default
    // differs.
    PagePosition here;
    // `here` repeats the current page and keys, so the data links return exactly the rows shown.
    here.page = query.page;
    here.before = query.filter.olderThan;
    here.after = query.filter.newerThan;
    const std::string json = "/api/search?" + searchQueryText(query, here, kDefaultPageSize);
    // Passing 0 as the default page size makes every real page size differ from it, so per_page is
    // always written.
    const std::string csv = "/api/search.csv?" + searchQueryText(query, here, 0);
    return htmlPage("Zephyrant Result Browser",
                    "<h1>Results</h1>\n" + searchForm(query) + pageSummary(query, results) +
                        dataLinks(json.back() == '?' ? "/api/search" : json, csv) + links +
                        listingTable(results.results) + links + scaleNote() +
                        "<h2>Compare by number</h2>\n" + compareForm({}));
}

std::string profileListPage(const std::string& profile, const SearchQuery& query,
                            const ResultPage& results) {
    // The paging parameters are appended with "&" to the profile path. Each one is written only
    // when it differs from the default or is set.
    auto href = [&](const PagePosition& at) {
        std::string path = profilePath(profile);
        if (query.pageSize != kDefaultPageSize) path += "&per_page=" + std::to_string(query.pageSize);
        if (at.before > 0) path += "&before=" + std::to_string(at.before);
        if (at.after > 0) path += "&after=" + std::to_string(at.after);
        return at.page > 1 ? path + "&page=" + std::to_string(at.page) : path;
    };
    const std::string links = listLinks(query, results, href);
    // The data links always give page and per_page, and give the keys only when they are set.
    std::string data = "?name=" + encodeQueryValue(profile) + "&page=" + std::to_string(query.page) +
                       "&per_page=" + std::to_string(query.pageSize);
    if (query.filter.olderThan > 0) data += "&before=" + std::to_string(query.filter.olderThan);
    if (query.filter.newerThan > 0) data += "&after=" + std::to_string(query.filter.newerThan);
    return htmlPage("Zephyrant profile " + profile,
                    "<h1>Profile " + escapeHtml(profile) + "</h1>\n" + pageSummary(query, results) +
                        dataLinks("/api/profile" + data, "/api/profile.csv" + data) + links +
                        listingTable(results.results) + links);
}

std::string comparePage(const std::vector<StoredResult>& results) {
    std::vector<int> ids;
    for (const StoredResult& r : results) ids.push_back(r.id);
    const std::vector<ComparedSection> sections = alignSections(results);
    // Strips "/compare" and keeps only the query. For example, "/compare?ids=12,40" becomes
    // "?ids=12,40", which is then reused for both API paths.
    const std::string query = comparePath(ids).substr(std::string("/compare").size());
    // Reads results[0].id, so at least one result is required.
    std::string body =
        "<h1>Comparison of " + std::to_string(results.size()) + " results</h1>\n" +
        dataLinks("/api/compare" + query, "/api/compare.csv" + query) +
        "<p class=\"legend\">Ratios (\xC3\x97) are to the first result, result " +
        std::to_string(results[0].id) +
        ": <span class=\"r up\">\xE2\x96\xB2 better</span>, "
        "<span class=\"r down\">\xE2\x96\xBC worse</span>, "
        "<span class=\"r same\">= within 2%</span>. In the charts, each row's best result "
        "fills the width (a linear scale from 0).</p>\n" +
        pair(summaryChart(results, sections), summaryTable(results, sections), results.size()) +
        metricTable(results);
    for (const ComparedSection& section : sections) body += sectionPart(section, results);
    body += compareForm(ids);
    return htmlPage("Zephyrant comparison", body);
}

// For rank 3 of 40, top is (300 + 39) / 40 = 8, giving "in the top 8%". For rank 30 of 40, top is
// 75, which is above 50, giving "29 results score higher". Ranks 1 and `count` are named highest
// and lowest before this.
std::string rankText(long long rank, long long count) {
    if (count <= 1) return "the only result";
    const std::string head = "rank " + std::to_string(rank) + " of " + std::to_string(count);
    if (rank <= 1) return head + ", the highest score";
    if (rank >= count) return head + ", the lowest score";
    // A share only where it says something true and useful: rank / count rounded up, so the
    // result is indeed within it, and only among enough results for shares to mean much.
    const long long top = (rank * 100 + count - 1) / count;
    if (count >= kShareCrowd && top <= 50)
        return head + ", in the top " + std::to_string(top) + "%";
    return head + ", " + std::to_string(rank - 1) +
           (rank == 2 ? " result scores" : " results score") + " higher";
}

std::string standingSection(const StoredResult& result, const ProcessorStanding* standing,
                            const std::vector<ResultListing>& others) {
    std::string processor;
    // The processor text is the value of the last metric with id 6. It is empty when there is
    // none.
    for (const MetricSummary& metric : result.summary.metrics)
        if (metric.id == 6) processor = metric.value;
    std::string html = "<h2>Among results with this processor</h2>\n";
    // Without a standing, or with a count of zero, the rank and chart are left out. The list of
    // other results and the comparison form are still written.
    if (standing && standing->count > 0) {
        html += "<p>Among results with processor " + escapeHtml(processor) + ": " +
                rankText(standing->rank, standing->count) + ". " +
                (processor.size() <= kMaxFilterText  // longer text is no filter a search takes
                     ? link("/?processor=" + encodeQueryValue(processor), "List them") + "."
                     : std::string()) +
                "</p>\n" + distributionChart(*standing) +
                "<p><small>Scores of these results, lowest on the left; this one is in the bar "
                "marked \xE2\x96\xBC.</small></p>\n";
    }
    std::string choices;
    for (const ResultListing& other : others)
        choices += "<li>" + link(comparePath({result.id, other.id}),
                                 "Compare with result " + std::to_string(other.id)) + " (score " +
                   std::to_string(other.score) + ", " + escapeHtml(formatTime(other.created)) + ")</li>\n";
    if (!choices.empty()) html += "<p>Other results with this processor:</p>\n<ul>\n" + choices + "</ul>\n";
    // The hidden id puts this result into the comparison along with the ids the user types.
    return html + "<form method=\"get\" action=\"/compare\"><input type=\"hidden\" name=\"id\" value=\"" +
           std::to_string(result.id) + "\"><label>Compare with results <input name=\"ids\" "
           "size=\"20\" placeholder=\"e.g. 12,40\"></label> <button type=\"submit\">Compare"
           "</button></form>\n";
}

}  // namespace zephyrant
