// HTML building blocks of the result server's pages: escaping, the page frame, score bars.
#include "server/html.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace zephyrant {
namespace {

const char kStyle[] =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;margin:0.5em 0 1.5em}"
    "th,td{border-bottom:1px solid #ddd;padding:0.25em 0.75em;text-align:left}"
    "td.num{text-align:right;font-variant-numeric:tabular-nums}"
    "h1 a,h1 a:visited{color:inherit;text-decoration:none}";

const int kBarWidth = 300;
const int kBarHeight = 14;

}  // namespace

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

std::string htmlPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
           escapeHtml(title) + "</title><style>" + kStyle + "</style></head><body>\n" +
           "<p><a href=\"/\">Zephyrant Result Browser</a></p>\n" + body + "</body></html>\n";
}

std::string scoreBar(int score, int fullScale) {
    int width = 0;
    if (score > 0 && fullScale > 0)
        width = static_cast<int>(static_cast<long long>(score) * kBarWidth / fullScale);
    if (width > kBarWidth) width = kBarWidth;
    const std::string w = std::to_string(kBarWidth);
    const std::string h = std::to_string(kBarHeight);
    return "<svg width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
           "\" role=\"img\" aria-label=\"score " + std::to_string(score) + "\">" +
           "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#eee\"/>" +
           "<rect width=\"" + std::to_string(width) + "\" height=\"" + h +
           "\" fill=\"#3b6fc4\"/></svg>";
}

std::string formatTime(long long seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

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
