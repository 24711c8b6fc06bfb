// Fuzz target: the result server's upload handler on any document and hash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "server/result_server.h"
#include "submit/upload.h"

namespace {

char folder[] = "/tmp/zephyrant-fuzz-XXXXXX";

// The database lives for the whole run and is removed when the fuzzer exits.
void removeFolder() {
    for (const char* name : {"/results.db", "/results.db-wal", "/results.db-shm"})
        ::unlink((std::string(folder) + name).c_str());
    ::rmdir(folder);
}

zephyrant::ResultStore* openStore() {
    if (::mkdtemp(folder) == nullptr) std::abort();
    std::atexit(removeFolder);
    std::string error;
    std::unique_ptr<zephyrant::ResultStore> store =
        zephyrant::openResultStore(std::string(folder) + "/results.db", &error);
    if (!store) std::abort();
    return store.release();
}

}  // namespace

// Input: a first byte 'H' means "the rest is the document, with its correct upload hash" (so
// that the handler's later checks are reached); otherwise document and hash are split at the
// first NUL byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zephyrant::ResultStore* store = openStore();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string document;
    std::string hash;
    if (!input.empty() && input[0] == 'H') {
        document = input.substr(1);
        hash = zephyrant::calculate_hash(document);
    } else {
        const std::size_t split = input.find('\0');
        document = input.substr(0, split);
        if (split != std::string::npos) hash = input.substr(split + 1);
    }
    const zephyrant::SubmitReply reply =
        zephyrant::handleSubmission(store, zephyrant::ServerConfig(), document, hash);
    if (reply.status != 200 && reply.status != 400 && reply.status != 413 && reply.status != 503)
        std::abort();
    if (reply.body.empty() || reply.body.back() != '\n') std::abort();
    return 0;
}
