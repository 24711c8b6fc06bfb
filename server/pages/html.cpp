// HTML building blocks of the result server's pages: escaping, the page frame, score bars, layout.
#include "server/pages/html.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zephyrant {
namespace {

// Comparison tables take the window's width, their first column stays in view when a narrow
// window scrolls them sideways; charts and their tables pair up on wide windows.
const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em 2em;color:#222;max-width:110em}"
    "header{margin-bottom:1em}"
    "table{border-collapse:collapse;margin:0.5em 0 1.5em}"
    "caption{text-align:left;font-weight:bold;padding:0.2em 0}"
    "th,td{border-bottom:1px solid #ddd;padding:0.25em 0.75em;text-align:left;vertical-align:top}"
    "td.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}"
    "h1 a,h1 a:visited{color:inherit;text-decoration:none}"
    "h2{margin:1.2em 0 0.4em}"
    ".wide{overflow-x:auto}"  // focusable (tabindex), so that keys scroll it too
    "td small{color:#555}"
    "nav.pages a,nav.pages strong{margin-right:0.6em}"
    "form.search label{display:inline-block;margin:0 1em 0.5em 0}"
    "input[type=number]{width:6em}"
    "table.compare{width:100%}"
    "table.compare td{min-width:6.5em;overflow-wrap:anywhere}"
    "table.compare tr>:first-child{position:sticky;left:0;background:#fff;z-index:1;min-width:8em;"
    "max-width:14em;box-shadow:1px 0 0 #ddd}"
    "td.diff{background:#fff1c2;font-weight:bold}"
    ".r{white-space:nowrap;font-size:0.9em}.r.up{color:#17692c}.r.down{color:#b01f1a}.r.same{color:"
    "#555}"
    ".sw{display:inline-block;width:0.8em;height:0.8em;margin-right:0.3em;vertical-align:-0.05em}"
    "svg.chart{display:block;margin:0.5em 0 1em;overflow:visible}"
    "figure.chart{margin:0.5em 0 1em}figure.chart figcaption{font-size:0.9em;color:#444}"
    ".panels{display:grid;grid-template-columns:repeat(auto-fill,minmax(17em,1fr));column-gap:2em}"
    ".panels svg.chart{margin:0.5em 0 0.2em}"
    "svg.chart text{font-size:12px;fill:#222}svg.chart text.head{font-weight:bold;font-size:13px}"
    "svg.chart text.note{fill:#444}svg.histogram{max-width:36em}"
    "svg.chart line.ref{stroke:#111;stroke-width:2}"
    "p.same{max-width:60em;overflow-wrap:anywhere}"
    ".pair>div,.stack>div{min-width:0}"
    "@media (min-width:1000px){.pair{display:grid;grid-template-columns:minmax(0,2fr) "
    "minmax(0,3fr);"
    "gap:2em;align-items:start}}"
    "@media (max-width:600px){body{margin:0.5em}th,td{padding:0.2em 0.4em}"
    "table.compare tr>:first-child{min-width:5.5em;max-width:8em}}";

const int kBarHeight = 14;
// Every bar on every page uses one logarithmic scale from 10 to 1,000,000 (five decades), so
// bars on different pages compare by eye; the reference machine's 1000 sits at two fifths.
const double kScaleLow = 1.0;    // log10 of the score at the left edge
const double kScaleHigh = 6.0;   // log10 of the score at the right edge
const int kReferenceScore = 1000;

// Where `score` falls on the shared scale, 0 .. 1.
double scalePosition(double score) {
    // Zero and negative scores stop here because log10 would give minus infinity or NaN for them;
    // they sit at the left edge.
    if (score <= 0) return 0.0;
    const double position = (std::log10(score) - kScaleLow) / (kScaleHigh - kScaleLow);
    // Scores outside 10 .. 1,000,000 pin to an edge: score 5 gives log10 0.70, then (0.70 - 1) / 5
    // = -0.06, clamped to 0.
    return position < 0 ? 0.0 : position > 1 ? 1.0 : position;
}

}  // namespace

std::string escapeHtml(const std::string& text) {
    bool plain = true;  // the common case: nothing to replace
    // The first pass only looks for the five special characters, so most text goes back as it came
    // without a second string being built.
    for (char c : text) plain = plain && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
    if (plain) return text;
    std::string escaped;
    // The input length is only a lower bound: each entity is longer than its character, so "a<b"
    // (3 bytes) becomes "a&lt;b" (6 bytes) and the string grows past the reserve.
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string htmlPage(const std::string& title, const std::string& body) {
    // Appended in place: a comparison's body runs to a hundred kilobytes and more.
    std::string page;
    // The reserve covers the body, the style sheet and the title, plus 400 bytes of headroom for
    // the fixed markup around them; a title that escaping lengthens just makes the string grow.
    page.reserve(body.size() + sizeof kStyle + title.size() + 400);
    page += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
    page += escapeHtml(title);
    page += "</title><style>";
    page += kStyle;
    page += "</style></head><body>\n<header><nav aria-label=\"site\"><a href=\"/\">Zephyrant Result "
            "Browser</a></nav></header>\n<main>\n";
    // The body goes in unescaped, so every caller must already have escaped any outside text
    // inside it.
    page += body;
    page += "</main></body></html>\n";
    return page;
}

std::string scoreBar(int score, int width) {
    // Adding 0.5 before truncating rounds to the nearest pixel: with the default width 300, score
    // 100,000 gives position (5 - 1) / 5 = 0.8, so 240.5, so 240 filled pixels.
    const int filled = static_cast<int>(scalePosition(score) * width + 0.5);
    // The reference mark uses the same rounding: 1000 gives 0.4 × 300 + 0.5 = 120.5, so x = 120.
    const int reference = static_cast<int>(scalePosition(kReferenceScore) * width + 0.5);
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(kBarHeight);
    // The three rectangles are drawn in order: a grey full-width background, the blue fill, then
    // the one-pixel mark at half opacity on top. The aria-label gives screen readers the score as
    // a number.
    return "<svg width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
           "\" role=\"img\" aria-label=\"score " + std::to_string(score) + "\">" +
           "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#eee\"/>" +
           "<rect width=\"" + std::to_string(filled) + "\" height=\"" + h +
           "\" fill=\"#3b6fc4\"/><rect x=\"" + std::to_string(reference) +
           "\" width=\"1\" height=\"" + h + "\" fill=\"#222\" opacity=\"0.5\"/></svg>";
}

std::string scaleNote() {
    // The wording repeats kScaleLow, kScaleHigh and kReferenceScore, so changing any of them means
    // changing this text too.
    return "<p><small>The list's bars use one logarithmic scale on every page (10 to 1,000,000; "
           "each step of a fifth is ten times the score); the thin mark is the reference machine's "
           "1000.</small></p>\n";
}

std::string sideBySide(const std::string& left, const std::string& right, bool paired) {
    // Under kStyle, "pair" becomes a two-column grid (2fr to 3fr) only on windows at least 1000px
    // wide; "stack" has no layout rule, so its parts stay one above the other.
    return std::string("<div class=\"") + (paired ? "pair" : "stack") + "\"><div>" + left +
           "</div><div>" + right + "</div></div>\n";
}

std::string dataLinks(const std::string& json, const std::string& csv) {
    // Both addresses are escaped because they go inside quoted href attributes.
    return "<p class=\"data\">This page as <a href=\"" + escapeHtml(json) +
           "\" type=\"application/json\">JSON</a> or <a href=\"" + escapeHtml(csv) +
           "\" type=\"text/csv\">CSV</a>.</p>\n";
}

namespace {

std::string utcText(long long seconds, const char* format) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // gmtime_r writes into this call's own struct rather than a shared static one, so request
    // threads can format times at once. The result is always UTC, whatever the server's time zone.
    gmtime_r(&time, &parts);
    char text[64];
    // strftime returns 0 when the text plus its terminator does not fit in 64 bytes; an empty
    // string is returned then instead of the buffer's contents.
    if (std::strftime(text, sizeof text, format, &parts) == 0) return std::string();
    return text;
}

}  // namespace

std::string formatTime(long long seconds) { return utcText(seconds, "%Y-%m-%d %H:%M UTC"); }

std::string isoTime(long long seconds) { return utcText(seconds, "%Y-%m-%dT%H:%M:%SZ"); }

std::string encodeQueryValue(const std::string& text) {
    std::string encoded;
    // Reading bytes as unsigned char keeps UTF-8 bytes of 0x80 and up non-negative for isalnum and
    // makes them print as two hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            char hex[4];
            // The buffer holds '%', two uppercase hex digits and the terminator: "a b" becomes
            // "a%20b".
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += hex;
        }
    }
    return encoded;
}

}  // namespace zephyrant
