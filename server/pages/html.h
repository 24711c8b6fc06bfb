// HTML building blocks of the result server's pages: escaping, the page frame, score bars, layout.
#pragma once

#include <string>

namespace zephyrant {

// `text` with & < > " ' replaced by entities; safe inside elements and quoted attributes.
std::string escapeHtml(const std::string& text);

// A complete page; `title` is escaped here, `body` must already be HTML.
std::string htmlPage(const std::string& title, const std::string& body);

// An inline SVG bar `width` pixels wide for `score` on the logarithmic scale all pages share
// (10 at the left edge, 1,000,000 at the right), with a mark at the reference machine's 1000.
std::string scoreBar(int score, int width = 300);

// `left` (a chart) and `right` (its table) side by side on a wide window when `paired`, else
// one above the other.
std::string sideBySide(const std::string& left, const std::string& right, bool paired);

// A paragraph linking the page's own data as JSON and CSV (addresses not yet escaped).
std::string dataLinks(const std::string& json, const std::string& csv);

// A one-line caption that explains the list's bars' scale.
std::string scaleNote();

// Seconds since the epoch as "YYYY-MM-DD HH:MM UTC".
std::string formatTime(long long seconds);
// Seconds since the epoch in ISO 8601, "YYYY-MM-DDTHH:MM:SSZ".
std::string isoTime(long long seconds);

// `text` with everything but letters, digits and -_.~ percent-encoded (for query values).
std::string encodeQueryValue(const std::string& text);

}  // namespace zephyrant
