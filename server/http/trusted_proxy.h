// Trusted proxies: which peers may name the client in X-Forwarded-For, and the client they name.
#pragma once

#include <string>
#include <vector>

namespace zephyrant {

class TrustedProxies {
public:
    // A comma-separated list of addresses or networks (ADDR/BITS), IPv4 or IPv6; false with
    // *error naming the first entry that is neither. An empty list trusts no one.
    bool parse(const std::string& list, std::string* error);
    bool empty() const { return networks.empty(); }
    // Whether `address` (text as the system writes it; IPv4-mapped IPv6 counts as IPv4) is in
    // one of the networks.
    bool contains(const std::string& address) const;
    // The client of a request: the peer itself unless the peer is trusted; then the right-most
    // entry of `forwardedFor` (all X-Forwarded-For values, comma-joined) that is not trusted.
    // A header that is empty, malformed where it is read, or all trusted names the peer.
    std::string clientAddress(const std::string& peer, const std::string& forwardedFor) const;

private:
    struct Network {
        int family;  // AF_INET or AF_INET6
        unsigned char bytes[16];
        int bits;
    };
    std::vector<Network> networks;
};

// `text` as an IPv4 or IPv6 address in canonical form (IPv4-mapped IPv6 as IPv4); false when
// it is not one.
bool canonicalAddress(const std::string& text, std::string* canonical);

}  // namespace zephyrant
