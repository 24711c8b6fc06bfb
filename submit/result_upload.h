// Submission of a result document to the result server.
#pragma once

#include <string>

#include "submit/result_server.h"

namespace zephyrant {

// Posts the document. On success stores the result number, its key and the claim address and
// returns true; on failure returns false and, when errorMessage is not null, the reason there.
// resultId, resultKey and claimUrl must not be null.
bool sendResult(std::string document, int* resultId, int* resultKey, std::string* errorMessage,
                std::string* claimUrl);

}  // namespace zephyrant
