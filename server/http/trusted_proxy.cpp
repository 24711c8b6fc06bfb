// Trusted proxies: which peers may name the client in X-Forwarded-For, and the client they name.
#include "server/http/trusted_proxy.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

namespace zephyrant {
namespace {

const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// Address text to family and bytes; IPv4-mapped IPv6 becomes IPv4 so that a server on "::"
// matches IPv4 proxies by their usual names.
bool addressBytes(const std::string& text, int* family, unsigned char bytes[16]) {
    if (text.empty() || text.size() >= 64) return false;
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        *family = AF_INET;
        return true;
    }
    unsigned char v6[16];
    if (inet_pton(AF_INET6, text.c_str(), v6) != 1) return false;
    if (std::memcmp(v6, kMappedPrefix, sizeof kMappedPrefix) == 0) {
        *family = AF_INET;
        std::memcpy(bytes, v6 + 12, 4);
    } else {
        *family = AF_INET6;
        std::memcpy(bytes, v6, 16);
    }
    return true;
}

bool prefixMatches(const unsigned char* a, const unsigned char* b, int bits) {
    const int whole = bits / 8;
    if (std::memcmp(a, b, static_cast<size_t>(whole)) != 0) return false;
    const int rest = bits % 8;
    if (rest == 0) return true;
    const unsigned char mask = static_cast<unsigned char>(0xff << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool canonicalAddress(const std::string& text, std::string* canonical) {
    int family = 0;
    unsigned char bytes[16];
    if (!addressBytes(text, &family, bytes)) return false;
    char out[INET6_ADDRSTRLEN] = "";
    inet_ntop(family, bytes, out, sizeof out);
    *canonical = out;
    return true;
}

bool TrustedProxies::parse(const std::string& list, std::string* error) {
    std::vector<Network> parsed;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string entry = trimmed(list.substr(start, comma - start));
        start = comma + 1;
        const size_t slash = entry.find('/');
        Network network{};
        bool ok = addressBytes(entry.substr(0, slash), &network.family, network.bytes);
        const int maxBits = network.family == AF_INET ? 32 : 128;
        network.bits = maxBits;
        if (ok && slash != std::string::npos) {
            const std::string bits = entry.substr(slash + 1);
            ok = !bits.empty() && bits.size() <= 3 &&
                 bits.find_first_not_of("0123456789") == std::string::npos &&
                 std::stoi(bits) <= maxBits;
            if (ok) network.bits = std::stoi(bits);
        }
        if (!ok) {
            if (error) *error = "not an address or network: \"" + entry + "\"";
            return false;
        }
        parsed.push_back(network);
    }
    networks.swap(parsed);
    return true;
}

bool TrustedProxies::contains(const std::string& address) const {
    int family = 0;
    unsigned char bytes[16];
    if (networks.empty() || !addressBytes(address, &family, bytes)) return false;
    for (const Network& network : networks)
        if (network.family == family && prefixMatches(network.bytes, bytes, network.bits))
            return true;
    return false;
}

std::string TrustedProxies::clientAddress(const std::string& peer,
                                          const std::string& forwardedFor) const {
    if (!contains(peer)) return peer;
    // From the right: each trusted proxy appended the address it saw, so the first entry not
    // itself a trusted proxy is the client as the nearest proxy saw it; anything left of it
    // came from the client and is not believed.
    size_t end = forwardedFor.size();
    for (;;) {
        const size_t comma = forwardedFor.rfind(',', end == 0 ? 0 : end - 1);
        const size_t begin = (comma == std::string::npos || end == 0) ? 0 : comma + 1;
        std::string client;
        if (!canonicalAddress(trimmed(forwardedFor.substr(begin, end - begin)), &client))
            return peer;
        if (!contains(client)) return client;
        if (begin == 0) return peer;
        end = comma;
    }
}

}  // namespace zephyrant
