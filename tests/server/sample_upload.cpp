// zephyrant_sample_upload HOST[:PORT] [PADDING_BYTES]: uploads one sample result document (made
// larger by the padding) and prints "ID KEY". Fills fresh result servers for the browser and
// end-to-end scripts and for the server measurements in bench/.
#include <cstdlib>
#include <iostream>

#include "submit/upload_internal.h"
#include "tests/support/sample_document.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: zephyrant_sample_upload HOST[:PORT] [PADDING_BYTES]\n";
        return 2;
    }
    zephyrant::testing::SampleOptions options;
    if (argc == 3) options.padding.assign(std::strtoul(argv[2], nullptr, 10), 'p');
    zephyrant::UploadTarget target;
    target.host = argv[1];
    target.totalTimeoutMs = 20000;
    int id = 0, key = 0;
    std::string message, claimUrl;
    const std::string document = zephyrant::testing::sampleDocument(options);
    if (!zephyrant::sendResultTo(target, document, &id, &key, &message, &claimUrl)) {
        std::cerr << "zephyrant_sample_upload: " << message << "\n";
        return 1;
    }
    std::cout << id << " " << key << "\n";
    return 0;
}
