// The upload with an explicit server and time-outs: sendResult's engine, open to tests.
#pragma once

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

std::string claimUrlFor(const std::string& host, int resultId, int resultKey);

}  // namespace zephyrant
