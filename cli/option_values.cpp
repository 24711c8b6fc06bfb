// The checked values of the options that take text: benchmark codes and the result server.
#include "cli/option_values.h"

#include <arpa/inet.h>

#include <climits>

namespace zephyrant {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLetterOrDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A run of decimal digits whose value is at most `limit`; leading zeros are allowed.
bool parseDecimal(const std::string& text, long long limit, long long* value) {
    if (text.empty()) return false;
    long long sum = 0;
    for (char c : text) {
        if (!isDigit(c)) return false;
        sum = sum * 10 + (c - '0');
        if (sum > limit) return false;
    }
    *value = sum;
    return true;
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// One label of a host name: 1 to 63 letters, digits and hyphens, no hyphen at either end.
bool isHostLabel(const std::string& label) {
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
        if (!isLetterOrDigit(c) && c != '-') return false;
    }
    return true;
}

// Four decimal numbers of 0 to 255 separated by dots. A leading zero is refused: the resolver
// would read "010" as octal and reach another address than the one written.
bool isIpv4(const std::string& host) {
    const std::vector<std::string> parts = splitAt(host, '.');
    if (parts.size() != 4) return false;
    long long value = 0;
    for (const std::string& part : parts) {
        if (part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        if (!parseDecimal(part, 255, &value)) return false;
    }
    return true;
}

// A name whose last label is all digits would be read as an address; only a dotted quad is one.
bool isHostName(const std::string& host) {
    if (host.size() > 253) return false;
    const std::vector<std::string> labels = splitAt(host, '.');
    for (const std::string& label : labels) {
        if (!isHostLabel(label)) return false;
    }
    return labels.back().find_first_not_of("0123456789") != std::string::npos || isIpv4(host);
}

// "[address]" with an IPv6 address inet_pton takes; zone suffixes ("%eth0") are not.
bool isBracketedIpv6(const std::string& host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    const std::string address = host.substr(1, host.size() - 2);
    unsigned char bytes[16];
    return ::inet_pton(AF_INET6, address.c_str(), bytes) == 1;
}

// The port after the host's last colon (after "]" for IPv6); "" when there is none.
bool splitHostPort(const std::string& text, std::string* host, std::string* port) {
    const size_t bracket = text.rfind(']');
    const size_t colon = text.rfind(':');
    const bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
    if (!hasPort) {
        *host = text;
        port->clear();
        return true;
    }
    *host = text.substr(0, colon);
    *port = text.substr(colon + 1);
    return !port->empty();
}

}  // namespace

bool parseBenchmarkCodes(const std::string& text, std::vector<int>* codes, std::string* error) {
    std::vector<int> parsed;
    for (const std::string& item : splitAt(text, ',')) {
        long long code = 0;
        if (!parseDecimal(item, INT_MAX, &code)) {
            const bool digitsOnly = item.find_first_not_of("0123456789") == std::string::npos;
            if (item.empty()) {
                *error = "an empty code";
            } else {
                *error = "\"" + item + (digitsOnly ? "\" is too large" : "\" is not a code");
            }
            return false;
        }
        parsed.push_back(static_cast<int>(code));
    }
    codes->swap(parsed);
    return true;
}

bool parseServerAddress(const std::string& text, std::string* hostPort, std::string* error) {
    std::string host;
    std::string portText;
    if (!splitHostPort(text, &host, &portText)) {
        *error = "a colon without a port";
        return false;
    }
    if (!isHostName(host) && !isBracketedIpv6(host)) {
        *error = "not a host name, an IPv4 address or a bracketed IPv6 address";
        return false;
    }
    long long port = 0;
    if (!portText.empty() && (!parseDecimal(portText, 65535, &port) || port == 0)) {
        *error = "the port must be a number from 1 to 65535";
        return false;
    }
    *hostPort = portText.empty() ? host : host + ":" + std::to_string(port);
    return true;
}

}  // namespace zephyrant
