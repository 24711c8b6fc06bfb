// The upload with an explicit server and time-outs: sendResult's engine, open to tests.
#pragma once

#include <curl/curl.h>

#include <string>

namespace zephyrant {

// Where and how patiently to upload. sendResult uses g_resultHost and the defaults.
struct UploadTarget {
    std::string host;                   // host name or address, optionally ":port"
    long connectTimeoutMs = 30000;      // name lookup and connection
    long totalTimeoutMs = 300000;       // the whole exchange
};

bool sendResultTo(const UploadTarget& target, const std::string& document, int* resultId,
                  int* resultKey, std::string* errorMessage, std::string* claimUrl);

// The reply is two integers; a longer one is not read past this many bytes.
const size_t kMaxReplyBytes = 4096;

// What came back from one post: the transfer's outcome, the HTTP status and the reply body.
struct UploadExchange {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// Success (true, with id, key and claim address stored) only for a completed transfer, a status
// below 400 and a reply that begins with a positive result number and a positive key; otherwise
// false with the user's one-line reason in *errorMessage when that is not null.
bool decideReply(const UploadExchange& exchange, const std::string& host, int* resultId,
                 int* resultKey, std::string* errorMessage, std::string* claimUrl);

std::string claimUrlFor(const std::string& host, int resultId, int resultKey);

}  // namespace zephyrant
