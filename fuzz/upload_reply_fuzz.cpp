// Fuzz target: the decision on a result server's reply, and the bounded reply sink.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "submit/upload.h"
#include "submit/upload_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    zephyrant::UploadExchange exchange;
    exchange.code = static_cast<CURLcode>(data[0] % 100);
    exchange.status = 100 + data[1] * 2;
    // The body arrives as libcurl would deliver it: in pieces, through the sink.
    std::ostringstream body;
    const std::size_t piece = 1 + data[2] % 64;
    for (std::size_t at = 3; at < size; at += piece) {
        const std::size_t length = size - at < piece ? size - at : piece;
        char* bytes = reinterpret_cast<char*>(const_cast<std::uint8_t*>(data + at));
        if (zephyrant::write_cb(bytes, 1, static_cast<unsigned>(length), &body) != length) {
            exchange.code = CURLE_WRITE_ERROR;
            break;
        }
    }
    exchange.body = body.str();
    if (exchange.body.size() > zephyrant::kMaxReplyBytes + 1) std::abort();
    int id = 0;
    int key = 0;
    std::string message;
    std::string claim;
    if (zephyrant::decideReply(exchange, "results.example", &id, &key, &message, &claim)) {
        if (id <= 0 || key <= 0 || claim.empty()) std::abort();
    } else if (message.empty()) {
        std::abort();
    }
    return 0;
}
