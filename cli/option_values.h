// The checked values of the options that take text: benchmark codes and the result server.
#pragma once

#include <string>
#include <vector>

namespace zephyrant {

// "101" or "101,202,...": decimal codes of 0 to 2147483647 separated by single commas, kept in
// the order given (repeats included). False, with the reason in *error and *codes unchanged, for
// anything else: an empty text or item, a sign, a space, another character, a code past the bound.
// Whether a code is in the catalogue is not decided here.
bool parseBenchmarkCodes(const std::string& text, std::vector<int>* codes, std::string* error);

// "HOST" or "HOST:PORT", where HOST is a host name (letters, digits and inner hyphens in dot-
// separated labels), a dotted IPv4 address or a bracketed IPv6 address, and PORT is 1 to 65535.
// On success *hostPort holds the server as it goes into an address after "http://" (the port
// written without leading zeros); nothing else can reach the address through it. False, with the
// reason in *error and *hostPort unchanged, for anything else.
bool parseServerAddress(const std::string& text, std::string* hostPort, std::string* error);

}  // namespace zephyrant
