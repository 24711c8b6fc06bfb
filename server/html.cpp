// HTML building blocks of the result server's pages: escaping, the page frame, score bars.
#include "server/html.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zephyrant {
namespace {

const char kStyle[] =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;margin:0.5em 0 1.5em}"
    "th,td{border-bottom:1px solid #ddd;padding:0.25em 0.75em;text-align:left}"
    "td.num{text-align:right;font-variant-numeric:tabular-nums}"
    "h1 a,h1 a:visited{color:inherit;text-decoration:none}"
    ".wide{overflow-x:auto}"
    "td small{color:#555}"
    "nav.pages a,nav.pages strong{margin-right:0.6em}"
    "form.search label{display:inline-block;margin:0 1em 0.5em 0}"
    "input[type=number]{width:6em}"
    "table.compare{table-layout:fixed}"
    "table.compare td,table.compare th{overflow-wrap:anywhere}"
    "@media (max-width:600px){body{margin:0.5em}th,td{padding:0.2em 0.4em}}";

const int kBarHeight = 14;
// Every bar on every page uses one logarithmic scale from 10 to 1,000,000 (five decades), so
// bars on different pages compare by eye; the reference machine's 1000 sits at two fifths.
const double kScaleLow = 1.0;    // log10 of the score at the left edge
const double kScaleHigh = 6.0;   // log10 of the score at the right edge
const int kReferenceScore = 1000;

// Where `score` falls on the shared scale, 0 .. 1.
double scalePosition(double score) {
    // log10 has no value for zero or negatives, so such scores give an empty bar; below 10 the
    // position goes negative and above 1,000,000 past 1, and both are clamped next.
    if (score <= 0) return 0.0;
    const double position = (std::log10(score) - kScaleLow) / (kScaleHigh - kScaleLow);
    return position < 0 ? 0.0 : position > 1 ? 1.0 : position;
}

}  // namespace

// Escapes the five characters that matter in HTML text and in quoted attribute values of either
// quote kind, so the result can go in either place; every other byte, UTF-8 included, passes
// through unchanged.
std::string escapeHtml(const std::string& text) {
    std::string escaped;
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

// Only the title is escaped here; `body` is inserted as given, so callers pass markup they have
// already escaped.
std::string htmlPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           escapeHtml(title) + "</title><style>" + kStyle + "</style></head><body>\n" +
           "<p><a href=\"/\">Zephyrant Result Browser</a></p>\n" + body + "</body></html>\n";
}

std::string scoreBar(int score, int width) {
    // Rounds to the nearest pixel: a score of 10000 on a 200-pixel bar is (4 - 1) / 5 = 0.6 of the
    // scale, 120.5, so 120 pixels are filled.
    const int filled = static_cast<int>(scalePosition(score) * width + 0.5);
    // On a 200-pixel bar the mark for 1000 falls at 0.4 * 200 = 80.
    const int reference = static_cast<int>(scalePosition(kReferenceScore) * width + 0.5);
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(kBarHeight);
    // Three layers: the grey track, the filled part, then the half-opaque reference mark drawn
    // last so it stays visible over the fill; the aria-label carries the exact score.
    return "<svg width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
           "\" role=\"img\" aria-label=\"score " + std::to_string(score) + "\">" +
           "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#eee\"/>" +
           "<rect width=\"" + std::to_string(filled) + "\" height=\"" + h +
           "\" fill=\"#3b6fc4\"/><rect x=\"" + std::to_string(reference) +
           "\" width=\"1\" height=\"" + h + "\" fill=\"#222\" opacity=\"0.5\"/></svg>";
}

std::string scaleNote() {
    return "<p><small>Bars use one logarithmic scale on every page (10 to 1,000,000; each step of "
           "a fifth is ten times the score); the thin mark is the reference machine's 1000."
           "</small></p>\n";
}

// gmtime_r fills a caller-owned struct rather than a shared static and reads the time as UTC
// whatever the server's zone; the result is 20 characters for a four-digit year, well inside the
// buffer.
std::string formatTime(long long seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

// Percent-encodes every byte but letters, digits and "-_.~"; reading bytes as unsigned keeps
// isalnum defined for bytes above 127, so a space becomes %20 and the UTF-8 "é" becomes %C3%A9.
std::string encodeQueryValue(const std::string& text) {
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += hex;
        }
    }
    return encoded;
}

}  // namespace zephyrant
