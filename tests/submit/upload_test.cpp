// Tests of the result upload against the real result server and against failing listeners.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "submit/build_settings.h"
#include "submit/string_table.h"
#include "submit/upload.h"
#include "submit/upload_internal.h"
#include "tests/support/loopback.h"
#include "tests/support/sample_document.h"

namespace zephyrant {
namespace {

using testkit::CannedListener;
using testkit::LoopbackServer;
using testkit::RawSocket;

// The -7 and "untouched" defaults show which outputs sendResultTo actually wrote.
struct Outcome {
    bool ok = false;
    int id = -7;
    int key = -7;
    std::string message = "untouched";
    std::string claimUrl = "untouched";
};

Outcome upload(const std::string& host, const std::string& document, long totalTimeoutMs = 10000) {
    UploadTarget target;
    target.host = host;
    target.connectTimeoutMs = 5000;
    target.totalTimeoutMs = totalTimeoutMs;
    Outcome o;
    o.ok = sendResultTo(target, document, &o.id, &o.key, &o.message, &o.claimUrl);
    return o;
}

// The Content-Length and Connection: close headers let the client read exactly the body and then
// see the connection end.
std::string reply(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST(UploadTest, RealServerStoresTheDocumentAndAnswersIdAndKey) {
    LoopbackServer server;
    ASSERT_TRUE(server.ready) << server.error;
    const std::string document = testkit::sampleDocument();
    const Outcome o = upload(server.host(), document);
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_GT(o.id, 0);
    EXPECT_GT(o.key, 0);
    // The claim address is built from the host the upload went to, followed by the id and key the
    // server returned.
    EXPECT_EQ(o.claimUrl, "http://" + server.host() + "/zephyrant2/claim/?&id=" +
                              std::to_string(o.id) + "&key=" + std::to_string(o.key));
    StoredResult stored;
    ASSERT_TRUE(server.store->findResult(o.id, &stored));
    EXPECT_EQ(stored.key, o.key);
    std::string storedDocument;
    // The stored document must match the sent one byte for byte.
    ASSERT_TRUE(server.store->findDocument(o.id, &storedDocument));
    EXPECT_EQ(storedDocument, document);
}

TEST(UploadTest, CannedRepliesAreInterpreted) {
    struct Case {
        std::string reply;
        bool ok;
        std::string message;  // "$1" stands for the listener's host
    };
    const Case cases[] = {
        {reply("404 Not Found", ""), false, "$1 returned HTTP status code 404"},
        {reply("500 Internal Server Error", "oops"), false, "$1 returned HTTP status code 500"},
        {reply("200 OK", "hello"), false, "$1 returned an unexpected reply"},
        {reply("200 OK", "12"), false, "$1 returned an unexpected reply"},
        {reply("200 OK", "99999999999 1"), false, "$1 returned an unexpected reply"},
        {reply("200 OK", "12 34 and more"), true, "untouched"},
    };
    for (const Case& c : cases) {
        CannedListener listener(c.reply);
        const Outcome o = upload(listener.host(), "<zephyrant />\n");
        EXPECT_EQ(o.ok, c.ok) << c.reply;
        // On success the message stays "untouched"; expanding it changes nothing, since it
        // contains no $1.
        EXPECT_EQ(o.message, replace_string_placeholders(c.message, listener.host(), "", "", ""));
        if (c.ok) {
            EXPECT_EQ(o.id, 12);
            EXPECT_EQ(o.key, 34);
        }
    }
}

TEST(UploadTest, TransferFailuresGiveTheirMessages) {
    RawSocket closed(false);  // bound, not listening: connections are refused
    Outcome o = upload(closed.host(), "x");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "Couldn't connect to " + closed.host());
    // A failed upload leaves the claim address unwritten.
    EXPECT_EQ(o.claimUrl, "untouched");

    // The .invalid top-level domain is reserved and never resolves.
    o = upload("no-such-host.invalid", "x");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "Couldn't resolve no-such-host.invalid");

    RawSocket silent(true);  // accepts (in the backlog) and never answers
    // The 300 ms total limit ends the transfer with libcurl's timeout code 28, which is reported
    // through the unknown-error message.
    o = upload(silent.host(), "x", 300);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "Unknown error (error code: 28)");
}

TEST(UploadTest, NullMessageFailsSilently) {
    RawSocket closed(false);
    CannedListener notFound(reply("404 Not Found", ""));
    CannedListener garbage(reply("200 OK", "garbage"));
    for (const std::string& host : {closed.host(), notFound.host(), garbage.host()}) {
        UploadTarget target;
        target.host = host;
        int id = -7, key = -7;
        std::string claimUrl = "untouched";
        // A null message pointer is allowed: the call still fails on each host and writes no claim
        // address.
        EXPECT_FALSE(sendResultTo(target, "x", &id, &key, nullptr, &claimUrl));
        EXPECT_EQ(claimUrl, "untouched");
    }
}

TEST(UploadTest, HashIsTheSaltedMd5) {
    const std::string document = testkit::sampleDocument();
    const std::string hash = calculate_hash(document);
    ASSERT_EQ(hash.size(), 32u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(calculate_hash(document), hash);
    std::string changed = document;
    // Flipping one bit of one byte must change the hash.
    changed[10] ^= 1;
    EXPECT_NE(calculate_hash(changed), hash);

    // Independent check with the system's md5sum.
    const std::string path = "/tmp/zephyrant-hash-test-" + std::to_string(getpid());
    // The file holds the salt followed by the document, so md5sum's digest of it must equal
    // calculate_hash.
    std::ofstream(path, std::ios::binary) << g_uploadSalt << document;
    FILE* pipe = popen(("md5sum " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // 33 zeroed bytes leave a terminator after the 32 hex digits, so the array compares as a
    // string.
    char digits[33] = {};
    ASSERT_EQ(std::fread(digits, 1, 32, pipe), 32u);
    pclose(pipe);
    std::remove(path.c_str());
    EXPECT_EQ(hash, digits);
}

TEST(UploadTest, WriteCallbackAppendsEverything) {
    // std::ios::ate puts the write position after "start:", so the callback appends rather than
    // overwrites.
    std::ostringstream body("start:", std::ios::ate);
    char data[] = "abcdef";
    // Two items of 3 bytes each: all 6 bytes are taken and reported.
    EXPECT_EQ(write_cb(data, 2, 3, &body), 6u);
    EXPECT_EQ(write_cb(data, 1, 0, &body), 0u);
    EXPECT_EQ(body.str(), "start:abcdef");
}

TEST(UploadTest, AddressesUseTheConfiguredHost) {
    EXPECT_EQ(resultViewUrl(42), std::string("http://") + g_resultHost + "/zephyrant2/view?id=42");
    EXPECT_EQ(resultClaimUrl(42, 7),
              std::string("http://") + g_resultHost + "/zephyrant2/claim/?&id=42&key=7");
    // The overload takes the host explicitly, and a bracketed IPv6 address with its port is kept
    // as given.
    EXPECT_EQ(resultViewUrl("[::1]:9090", 42), "http://[::1]:9090/zephyrant2/view?id=42");
}

}  // namespace
}  // namespace zephyrant
