// Result submission. This build has no uploader: every submission fails with a reason.
#include "submit/result_upload.h"

namespace zephyrant {

bool sendResult(std::string, int*, int*, std::string* errorMessage, std::string*) {
    if (errorMessage != nullptr) *errorMessage = "Result upload is not part of this build.";
    return false;
}

}  // namespace zephyrant
