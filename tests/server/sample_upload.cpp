// zephyrant_sample_upload HOST[:PORT]: uploads one sample result document and prints "ID KEY".
// Used by the browser and end-to-end scripts to fill a fresh result server.
#include <iostream>

#include "submit/upload_internal.h"
#include "tests/support/sample_document.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zephyrant_sample_upload HOST[:PORT]\n";
        return 2;
    }
    zephyrant::UploadTarget target;
    target.host = argv[1];
    target.totalTimeoutMs = 20000;
    int id = 0, key = 0;
    std::string message, claimUrl;
    const std::string document = zephyrant::testing::sampleDocument();
    if (!zephyrant::sendResultTo(target, document, &id, &key, &message, &claimUrl)) {
        std::cerr << "zephyrant_sample_upload: " << message << "\n";
        return 1;
    }
    std::cout << id << " " << key << "\n";
    return 0;
}
