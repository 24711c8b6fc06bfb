// The result server's HTML pages.
#include "server/pages/pages.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "server/pages/charts.h"
#include "server/pages/html.h"

namespace zephyrant {
namespace {

std::string cell(const std::string& text) { return "<td>" + escapeHtml(text) + "</td>"; }
// No escaping is needed here because std::to_string yields only digits and a minus sign.
std::string numberCell(long long value) { return "<td class=\"num\">" + std::to_string(value) + "</td>"; }

// Whole seconds of a document's elapsed time. Documents are outside input: a value that is not a
// finite number of plausible size (converting it to an integer would be undefined) shows as "?".
std::string elapsedText(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 1e15) return "?";
    // The cast truncates toward zero: 12.9 shows as "12" and -0.5 as "0".
    return std::to_string(static_cast<long long>(seconds));
}

std::string systemTable(const DocumentSummary& summary) {
    // The wrapper is focusable so that keys can scroll a wide table; metric names and values are
    // both escaped.
    std::string html = "<h2>System Information</h2>\n<div class=\"wide\" tabindex=\"0\"><table class=\"system\">\n";
    for (const MetricSummary& metric : summary.metrics)
        html += "<tr><th scope=\"row\">" + escapeHtml(metric.name) + "</th>" + cell(metric.value) +
                "</tr>\n";
    return html + "</table></div>\n";
}

std::string scoreTable(const DocumentSummary& summary) {
    std::string html =
        "<div class=\"wide\" tabindex=\"0\"><table class=\"scores\">\n<caption>Scores</caption>\n"
        "<tr><th scope=\"col\">Section</th><th scope=\"col\">Score</th></tr>\n";
    for (const SectionSummary& section : summary.sections)
        html += "<tr>" + cell(section.name) + numberCell(section.score) + "</tr>\n";
    // The overall score row comes after all section rows.
    html += "<tr><th>Zephyrant Score</th>" + numberCell(summary.score) + "</tr>\n";
    return html + "</table></div>\n";
}

std::string runText(const BenchmarkSummary& benchmark, const ResultSummary& result) {
    // For example, benchmark "x" with 4 threads and simd gives "x, 4 threads, vector"; 1 thread
    // gives "thread" in the singular.
    return benchmark.name + ", " + std::to_string(result.threads) +
           (result.threads == 1 ? " thread, " : " threads, ") + (result.simd ? "vector" : "scalar");
}

// The largest score of the page, so that all its charts share one scale.
int largestScore(const DocumentSummary& summary) {
    // Starting from the overall score means a page with no sections, or only negative result
    // scores, still gets a scale.
    int top = summary.score;
    for (const SectionSummary& section : summary.sections) {
        top = std::max(top, section.score);
        for (const BenchmarkSummary& benchmark : section.benchmarks)
            for (const ResultSummary& result : benchmark.results) top = std::max(top, result.score);
    }
    return top;
}

std::string scoreChart(const DocumentSummary& summary, int scale) {
    // The overall score is the first bar, followed by the sections in document order.
    std::vector<ReferenceBar> bars{{"Zephyrant Score", summary.score}};
    for (const SectionSummary& section : summary.sections)
        bars.push_back({section.name, section.score});
    return referenceChart("Zephyrant Score and section scores against the reference machine's 1000",
                          bars, scale);
}

std::string resultRow(const BenchmarkSummary& benchmark, const ResultSummary& result) {
    // A negative score means the run has no score and shows as "n/a".
    std::string score = result.score < 0 ? std::string("<td class=\"num\">n/a</td>")
                                         : numberCell(result.score);
    return "<tr><th scope=\"row\">" + escapeHtml(benchmark.name) + "</th>" +
           numberCell(result.threads) + cell(result.simd ? "vector" : "scalar") +
           cell(result.comment) + score + "</tr>\n";
}

std::string sectionPart(const SectionSummary& section, int scale) {
    // A section with no benchmarks gets no heading and no table, but its score still appears in
    // the score table and chart.
    if (section.benchmarks.empty()) return std::string();
    std::string table =
        "<div class=\"wide\" tabindex=\"0\"><table class=\"benchmarks\">\n<caption>" + escapeHtml(section.name) +
        " results</caption>\n<tr><th scope=\"col\">Benchmark</th><th scope=\"col\">Threads</th>"
        "<th scope=\"col\">Form</th><th scope=\"col\">Rate</th><th scope=\"col\">Score</th></tr>\n";
    // There is one bar per result, in the same order as the table rows.
    std::vector<ReferenceBar> bars;
    for (const BenchmarkSummary& benchmark : section.benchmarks) {
        for (const ResultSummary& result : benchmark.results) {
            table += resultRow(benchmark, result);
            bars.push_back({runText(benchmark, result), result.score});
        }
    }
    return "<h2>" + escapeHtml(section.name) + "</h2>\n" +
           sideBySide(referenceChart(section.name + " scores against the reference machine's 1000",
                                     bars, scale),
                      table + "</table></div>\n", true);
}

std::string resultBody(const StoredResult& stored, const DocumentSummary& summary,
                       const std::string& extra) {
    const std::string id = std::to_string(stored.id);
    // This scale is computed once and passed to the score chart and to each section part, so their
    // bars line up.
    const int scale = referenceScale(largestScore(summary));
    std::ostringstream html;
    html << "<h1>Result " << stored.id << "</h1>\n<p>" << escapeHtml(summary.version)
         << ", uploaded " << formatTime(stored.created) << ". Elapsed "
         << elapsedText(summary.elapsed) << " s. ";
    // An empty profile means the result has not been claimed.
    if (stored.profile.empty()) html << "Not claimed.";
    else html << "Profile <a href=\"" << escapeHtml(profilePath(stored.profile)) << "\">"
              << escapeHtml(stored.profile) << "</a>.";
    // stored.id is an int, so it needs no escaping in the address.
    html << " <a href=\"/zephyrant2/document?id=" << stored.id
         << "\" download>Download the result document (XML)</a></p>\n"
         << dataLinks("/api/results/" + id, "/api/results/" + id + ".csv")
         << "<p class=\"legend\">Charts use one linear scale from 0 on this page; the dark mark on "
            "each bar is "
            "the reference machine's 1000.</p>\n"
         << sideBySide(scoreChart(summary, scale), scoreTable(summary), true) << extra
         << systemTable(summary);
    for (const SectionSummary& section : summary.sections) html << sectionPart(section, scale);
    return html.str();
}

std::string claimForm(const StoredResult& stored) {
    // The claim address carries both id and key, and '&' in it must become &amp; inside the
    // attribute. The profile name and password travel only in the posted form body.
    return "<h2>Add this result to a profile</h2>\n<form method=\"post\" action=\"" +
           escapeHtml(claimPath(stored.id, stored.key)) + "\">\n"
           "<p><label>Profile name <input name=\"profile\" maxlength=\"64\" required></label></p>\n"
           "<p><label>Password <input name=\"password\" type=\"password\" required></label></p>\n"
           "<p>A new profile name creates the profile with this password.</p>\n"
           "<p><button type=\"submit\">Add to profile</button></p>\n</form>\n";
}

}  // namespace

std::string viewPath(int id) { return "/zephyrant2/view?id=" + std::to_string(id); }

std::string claimPath(int id, int key) {
    // Both a GET on this address and the form's POST carry id and key in the query, which the
    // claim handler reads.
    return "/zephyrant2/claim/?&id=" + std::to_string(id) + "&key=" + std::to_string(key);
}

std::string profilePath(const std::string& profile) {
    // Encoding keeps spaces, '&' and non-ASCII bytes in a profile name from breaking the query.
    return "/zephyrant2/profile?name=" + encodeQueryValue(profile);
}

std::string viewPage(const StoredResult& stored, const DocumentSummary& summary,
                     const std::string& extra) {
    // htmlPage escapes the title itself.
    return htmlPage("Zephyrant result " + std::to_string(stored.id),
                    resultBody(stored, summary, extra));
}

std::string claimPage(const StoredResult& stored, const DocumentSummary& summary,
                      const std::string& notice) {
    // The notice is plain text, escaped and shown in bold; an empty notice leaves out the
    // paragraph.
    std::string body = notice.empty() ? std::string() : "<p><strong>" + escapeHtml(notice) + "</strong></p>\n";
    // The form appears only while the result is unclaimed; after a claim, the page shows just the
    // notice and the result.
    if (stored.profile.empty()) body += claimForm(stored);
    // An empty extra leaves the claim page without the block that the view page places between the
    // scores and the system information.
    body += resultBody(stored, summary, std::string());
    return htmlPage("Claim zephyrant result " + std::to_string(stored.id), body);
}

std::string messagePage(const std::string& title, const std::string& message) {
    // The title and message are escaped, so neither may contain markup.
    return htmlPage(title, "<h1>" + escapeHtml(title) + "</h1>\n<p>" + escapeHtml(message) +
                               "</p>\n");
}

}  // namespace zephyrant
