// The decision on the result server's reply: bounded, and only positive numbers are a success.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "submit/upload.h"
#include "submit/upload_internal.h"

namespace zephyrant {
namespace {

struct ReplyCase {
    std::string body;
    bool accepted;
};

// Zero or negative numbers, a missing key, an empty or non-numeric body, and an id too large for
// an int are all rejected.
TEST(UploadReply, OnlyPositiveIdAndKeyAreASuccess) {
    const ReplyCase cases[] = {
        {"12 34\n", true},   {"1 1", true},      {"0 34\n", false},  {"12 0\n", false},
        {"-5 34\n", false},  {"12 -34\n", false}, {"12\n", false},   {"", false},
        {"x 1\n", false},    {"99999999999 1", false},
    };
    for (const ReplyCase& c : cases) {
        UploadExchange exchange;
        exchange.status = 200;
        exchange.body = c.body;
        int id = 0;
        int key = 0;
        std::string message;
        std::string claim;
        // With status 200 fixed, only the body decides the outcome.
        EXPECT_EQ(decideReply(exchange, "host", &id, &key, &message, &claim), c.accepted) << c.body;
        if (!c.accepted) {
            // Every rejection gives the same message, with the host given as its first argument.
            EXPECT_EQ(message, "host returned an unexpected reply") << c.body;
        }
    }
}

// A server that keeps sending is cut off after the bound, and that is no success either.
TEST(UploadReply, ReplyIsReadOnlyUpToItsBound) {
    std::ostringstream body;
    std::string chunk(1000, ' ');
    // Each 1000-byte chunk begins with a valid "12 34 ", so a body cut off at any point still
    // starts like a success.
    chunk.replace(0, 6, "12 34 ");
    int calls = 0;
    // write_cb returns less than the chunk size once the bound is passed, which ends the loop well
    // before 1000 calls.
    while (calls < 1000 &&
           write_cb(&chunk[0], 1, static_cast<unsigned>(chunk.size()), &body) == chunk.size()) {
        ++calls;
    }
    EXPECT_LT(calls, 1000);
    EXPECT_LE(body.str().size(), kMaxReplyBytes + 1);
    EXPECT_LE(static_cast<size_t>(calls) * chunk.size(), kMaxReplyBytes + 1);
    UploadExchange exchange;
    // libcurl reports a write error when the callback takes fewer bytes than it was given.
    exchange.code = CURLE_WRITE_ERROR;
    exchange.status = 200;
    exchange.body = body.str();
    int id = 0;
    int key = 0;
    std::string message;
    std::string claim;
    // The cut-off transfer is rejected even though its body starts with a valid id and key.
    EXPECT_FALSE(decideReply(exchange, "host", &id, &key, &message, &claim));
    EXPECT_EQ(message, "host returned an unexpected reply");
}

}  // namespace
}  // namespace zephyrant
