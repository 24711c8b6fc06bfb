// Upload of a result document to the result server, and the addresses built from its reply.
#pragma once

#include <sstream>
#include <string>

namespace zephyrant {

// Posts `document` with its upload hash to the result server (g_resultHost). On success stores
// the result number, the key and the claim address and returns true. On failure returns false and
// stores a one-line reason in *errorMessage when that is not null. resultId, resultKey and claimUrl
// must not be null. Blocks for at most 30 s connecting and 300 s in all.
bool sendResult(std::string document, int* resultId, int* resultKey, std::string* errorMessage,
                std::string* claimUrl);

// sendResult to another result server: `server` is "host[:port]" as parseServerAddress checks it,
// and the claim address names it.
bool sendResultToServer(const std::string& server, const std::string& document, int* resultId,
                        int* resultKey, std::string* errorMessage, std::string* claimUrl);

// The libcurl body sink: appends size * count bytes to *body and returns size * count.
unsigned write_cb(char* data, unsigned size, unsigned count, std::ostringstream* body);

// MD5 of the upload salt followed by `document`, as 32 lowercase hexadecimal digits.
std::string calculate_hash(const std::string& document);

// "http://<host>/zephyrant2/view?id=<id>" for the configured result server.
std::string resultViewUrl(int resultId);
// The same for the result server `server` ("host[:port]").
std::string resultViewUrl(const std::string& server, int resultId);

// "http://<host>/zephyrant2/claim/?&id=<id>&key=<key>" for the configured result server.
std::string resultClaimUrl(int resultId, int resultKey);

}  // namespace zephyrant
