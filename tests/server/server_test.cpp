// Tests of the result server: rejected uploads, escaped pages, the claim flow, concurrency.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <thread>

#include "submit/upload.h"
#include "submit/upload_internal.h"
#include "tests/server/fake_result_store.h"
#include "tests/support/engine_test.h"
#include "tests/support/loopback.h"
#include "tests/support/sample_document.h"

namespace zephyrant {
namespace {

using testkit::EngineTest;
using testkit::LoopbackServer;
using testkit::SampleOptions;
using testkit::sampleDocument;

// Upload path used by every test that posts a document through the form.
const char kSubmit[] = "/zephyrant2/submit_zephyrant2";

// Two parts, "document" and "hash", each with empty file name and content type.
httplib::MultipartFormDataItems form(const std::string& document, const std::string& hash) {
    return {{"document", document, "", ""}, {"hash", hash, "", ""}};
}

// Uploads through the server's own form handling; returns the status and the reply.
std::pair<int, std::string> post(httplib::Client& client,
                                 const httplib::MultipartFormDataItems& items) {
    auto res = client.Post(kSubmit, items);
    // With no response at all (connection failed), returns -1 and an empty body, so any status
    // check fails visibly.
    return res ? std::make_pair(res->status, res->body) : std::make_pair(-1, std::string());
}

// Expects 200 and a reply beginning "ID KEY"; returns the id and writes the key when `key` is
// non-null; on a failed upload both stay 0.
int uploadOk(httplib::Client& client, const std::string& document, int* key = nullptr) {
    auto reply = post(client, form(document, calculate_hash(document)));
    EXPECT_EQ(reply.first, 200) << reply.second;
    int id = 0, k = 0;
    std::istringstream(reply.second) >> id >> k;
    if (key) *key = k;
    return id;
}

std::string withScore(std::string document, const std::string& from, const std::string& to) {
    // Replaces the first occurrence of `from`, which must be present: when find gives npos,
    // std::string::replace throws std::out_of_range.
    return document.replace(document.find(from), from.size(), to);
}

class ResultServerTest : public EngineTest {};

TEST_P(ResultServerTest, RejectsBadUploadsWithShortReasons) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    const std::string good = sampleDocument();
    // The form hash is recomputed for the edited text, so only the document's own checksum can
    // catch the changed score.
    const std::string tampered = withScore(good, "<score>1234</score>", "<score>9999</score>");
    const std::string entities =
        "<!DOCTYPE zephyrant [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
        "<zephyrant checksum=\"\"><score>&x;</score></zephyrant>\n";
    SampleOptions huge;
    // 1048586 bytes of padding alone exceed the 1 MiB limit, so the upload is refused with 413.
    huge.padding.assign((1 << 20) + 10, 'p');
    const std::string oversized = sampleDocument(huge);
    struct Case {
        const char* name;
        httplib::MultipartFormDataItems items;
        int status;
        const char* reason;
    };
    // Each case gives the expected status and a substring the short reason must contain.
    const Case cases[] = {
        {"no document", {{"hash", calculate_hash(good), "", ""}}, 400, "missing part \"document\""},
        {"no hash", {{"document", good, "", ""}}, 400, "missing part \"hash\""},
        {"wrong hash", form(good, calculate_hash(good + " ")), 400, "hash does not match"},
        {"upper-case hash", form(good, "D41D8CD98F00B204E9800998ECF8427E"), 400, "hash does not match"},
        {"not XML", form("score: 1234", calculate_hash("score: 1234")), 400, "not well-formed"},
        {"other XML", form("<html/>", calculate_hash("<html/>")), 400, "not a zephyrant result"},
        {"entities", form(entities, calculate_hash(entities)), 400, "not a zephyrant result"},
        {"wrong checksum", form(tampered, calculate_hash(tampered)), 400, "checksum does not match"},
        {"oversized", form(oversized, calculate_hash(oversized)), 413, "over 1 MiB"},
    };
    for (const Case& c : cases) {
        auto reply = post(client, c.items);
        EXPECT_EQ(reply.first, c.status) << c.name;
        EXPECT_NE(reply.second.find(c.reason), std::string::npos) << c.name << ": " << reply.second;
        // Every reason is shorter than 80 bytes.
        EXPECT_LT(reply.second.size(), 80u) << c.name;
    }
    // None of the refused uploads may reach the store.
    EXPECT_EQ(server.store->resultCount(), 0);
}

TEST_P(ResultServerTest, RejectsMalformedRequests) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    const std::string body = "--abc\r\nContent-Disposition: form-data; name=\"document\"\r\n\r\nx\r\n";
    struct Case {
        std::string body;
        const char* type;
    };
    // A part that is never closed, a body whose boundary differs from the header's, a multipart
    // type with no boundary and a non-multipart form: each must get a 4xx answer, never 5xx.
    const Case cases[] = {
        {body, "multipart/form-data; boundary=abc"},               // never closed
        {"--xyz\r\n\r\n--xyz--\r\n", "multipart/form-data; boundary=abc"},
        {"junk", "multipart/form-data"},                            // no boundary
        {"document=x&hash=y", "application/x-www-form-urlencoded"},
    };
    for (const Case& c : cases) {
        auto res = client.Post(kSubmit, c.body, c.type);
        ASSERT_TRUE(res);
        EXPECT_GE(res->status, 400) << c.body;
        EXPECT_LT(res->status, 500) << c.body;
    }
    // 1048577 bytes, one over 1 MiB.
    auto big = client.Post(kSubmit, std::string((1 << 20) + 1, 'a'), "multipart/form-data; boundary=abc");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(big->body, "request body over 1 MiB\n");
    // An urlencoded form has a smaller limit of its own, and the answer names it.
    auto form = client.Post("/zephyrant2/claim/?&id=1&key=1", "profile=" + std::string(9000, 'a'),
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 413);
    EXPECT_EQ(form->body, "form body over 8 KB\n");
    EXPECT_EQ(server.store->resultCount(), 0);
    // The server must still answer after all the refused requests.
    auto page = client.Get("/");  // still serving
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
}

// Internal entities referenced many times: the reader would expand them to `levels` powers of ten
// times their text. Refused before anything is expanded.
std::string entityBomb(int levels) {
    // e0 is 100 bytes and each level references the one below ten times, so level n expands to 100
    // × 10^n bytes: entityBomb(8) gives 10^10 bytes.
    std::string dtd = "<!DOCTYPE zephyrant [\n<!ENTITY e0 \"" + std::string(100, 'x') + "\">\n";
    for (int level = 1; level <= levels; ++level) {
        dtd += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) dtd += "&e" + std::to_string(level - 1) + ";";
        dtd += "\">\n";
    }
    return dtd + "]>\n<zephyrant version=\"&e" + std::to_string(levels) + ";\" checksum=\"\">"
           "<score>1</score></zephyrant>\n";
}

TEST(DocumentSummaryTest, DeclarationsAreRefusedBeforeAnythingIsExpanded) {
    const std::string internalSubset =
        "<!DOCTYPE zephyrant [<!ELEMENT zephyrant ANY>]>\n<zephyrant checksum=\"\"/>\n";
    const std::string declarationLate =
        "<zephyrant checksum=\"\"><!ENTITY x \"y\"></zephyrant>\n";
    const std::string cdata = "<zephyrant checksum=\"\"><![CDATA[1]]></zephyrant>\n";
    // Each input fails all three calls; the DTD bomb, the bare internal subset, a declaration
    // inside the root and a CDATA section all get the same "declares a DTD" error from
    // summarizeDocument.
    for (const std::string& xml : {entityBomb(8), internalSubset, declarationLate, cdata}) {
        DocumentSummary summary;
        std::string error;
        EXPECT_FALSE(summarizeDocument(xml, &summary, &error)) << xml.substr(0, 60);
        EXPECT_NE(error.find("declares a DTD"), std::string::npos) << error;
        std::string checksum;
        EXPECT_FALSE(documentChecksum(xml, &checksum, &error));
        EXPECT_FALSE(checksumMatches(xml));
    }
    // Comments stay readable: the program's reader skips them.
    DocumentSummary summary;
    std::string error;
    // A comment before the root element parses, and the score is still read as 7.
    EXPECT_TRUE(summarizeDocument("<!-- saved --><zephyrant checksum=\"\"><score>7</score></zephyrant>",
                                  &summary, &error)) << error;
    EXPECT_EQ(summary.score, 7);
}

TEST_P(ResultServerTest, EntityAmplificationUploadIsRefused) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    const std::string bomb = entityBomb(9);  // 10^11 bytes once expanded
    auto reply = post(client, form(bomb, calculate_hash(bomb)));
    // The refusal is the DTD check's 400, not a size or parse error, and nothing is stored.
    EXPECT_EQ(reply.first, 400);
    EXPECT_NE(reply.second.find("declares a DTD"), std::string::npos) << reply.second;
    EXPECT_EQ(server.store->resultCount(), 0);
}

TEST_P(ResultServerTest, ViewShowsTheResultEscaped) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    SampleOptions hostile;
    // Markup and quotes in the processor, benchmark name and comment must reach the page only in
    // escaped form.
    hostile.processor = "<script>alert('cpu')</script>";
    hostile.benchmarkName = "\"><img src=x onerror=alert(1)>";
    hostile.comment = "1 & 2 &amp; <b>";
    const std::string document = sampleDocument(hostile);
    const int id = uploadOk(client, document);

    auto view = client.Get(("/zephyrant2/view?id=" + std::to_string(id)).c_str());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->status, 200);
    const std::string& html = view->body;
    // Escaped forms of all three values, plus the page's usual parts (score table, chart, section
    // names, a link to the raw document), must appear.
    for (const char* expected :
         {"&lt;script&gt;alert(&#39;cpu&#39;)&lt;/script&gt;", "&quot;&gt;&lt;img src=x",
          "1 &amp; 2 &amp;amp; &lt;b&gt;", "<table class=\"scores\">", "<svg", "1234", "1180",
          "Integer", "Memory", "vector", "scalar", "/zephyrant2/document?id="})
        EXPECT_NE(html.find(expected), std::string::npos) << expected;
    // The raw tags must not appear anywhere in the view.
    for (const char* forbidden : {"<script", "<img", "<b>"})
        EXPECT_EQ(html.find(forbidden), std::string::npos) << forbidden;
    auto recent = client.Get("/");
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->body.find("<script"), std::string::npos);
    // The recent-results page shows the processor escaped too.
    EXPECT_NE(recent->body.find("&lt;script&gt;"), std::string::npos);

    auto xml = client.Get(("/zephyrant2/document?id=" + std::to_string(id)).c_str());
    ASSERT_TRUE(xml);
    // The document endpoint returns exactly the uploaded bytes.
    EXPECT_EQ(xml->body, document);
    // Unknown, non-numeric, negative and missing ids, and an unknown document id, all answer 404.
    for (const char* path : {"/zephyrant2/view?id=999", "/zephyrant2/view?id=x",
                             "/zephyrant2/view?id=-1", "/zephyrant2/view", "/zephyrant2/document?id=9"}) {
        auto missing = client.Get(path);
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404) << path;
    }
}

TEST_P(ResultServerTest, ImplausibleElapsedTimesAreStoredAndShownAsUnknown) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    // As the writer's fixed notation prints them (10^300 in full).
    const std::string huge = "1" + std::string(300, '0') + ".0";
    // Each value is written in place of the elapsed time; the upload must still be accepted and
    // the view must show the time as unknown.
    for (const std::string& elapsed : {huge, std::string("nan"), std::string("-inf")}) {
        const std::string unsignedText =
            withScore(testkit::unsignedDocument(SampleOptions()), "<elapsed>61.3</elapsed>",
                      "<elapsed>" + elapsed + "</elapsed>");
        // signDocument computes the checksum after the edit, so the upload passes the checksum
        // check.
        const int id = uploadOk(client, testkit::signDocument(unsignedText));
        auto view = client.Get(("/zephyrant2/view?id=" + std::to_string(id)).c_str());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->status, 200) << elapsed;
        EXPECT_NE(view->body.find("Elapsed ? s."), std::string::npos) << elapsed;
    }
}

TEST_P(ResultServerTest, RecentResultsNewestFirst) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    SampleOptions first, second;
    first.score = 1111;
    second.score = 2222;
    uploadOk(client, sampleDocument(first));
    uploadOk(client, sampleDocument(second));
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    // The scores appear as element text, so ">2222<" finds the newer result's cell; it must come
    // earlier on the page than ">1111<".
    const size_t newer = page->body.find(">2222<");
    const size_t older = page->body.find(">1111<");
    ASSERT_NE(newer, std::string::npos);
    ASSERT_NE(older, std::string::npos);
    EXPECT_LT(newer, older);
}

class ClaimTest : public EngineTest {
protected:
    // When the engine is not available the base class skips the test and SetUp returns before
    // using the server; otherwise every ClaimTest starts with one uploaded result and its key.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(server.ready) << server.error;
        id = uploadOk(client, sampleDocument(), &key);
    }
    std::string claimPath(int resultId, int resultKey) {
        return "/zephyrant2/claim/?&id=" + std::to_string(resultId) + "&key=" + std::to_string(resultKey);
    }
    int claim(int resultId, int resultKey, const std::string& profile, const std::string& password) {
        httplib::Params params{{"profile", profile}, {"password", password}};
        auto res = client.Post(claimPath(resultId, resultKey).c_str(), params);
        return res ? res->status : -1;
    }
    std::string profileOf(int resultId) {
        StoredResult stored;
        return server.store->findResult(resultId, &stored) ? stored.profile : "?";
    }

    // Declared before `client`, so it is built first and `client` gets the bound port; swapping
    // the two would connect to an unset port.
    LoopbackServer server{GetParam()};
    httplib::Client client{"127.0.0.1", server.port};
    int id = 0;
    int key = 0;
};

// `key ^ 1` flips the lowest bit, so it always differs from the right key; wrong keys and key 0
// get 403, an unknown id gets 404, and no profile or claim is recorded.
TEST_P(ClaimTest, KeyIsRequired) {
    auto page = client.Get(claimPath(id, key).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<form method=\"post\""), std::string::npos);
    auto wrong = client.Get(claimPath(id, key ^ 1).c_str());
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    EXPECT_EQ(claim(id, key ^ 1, "mallory", "pw"), 403);
    EXPECT_EQ(claim(id, 0, "mallory", "pw"), 403);
    EXPECT_EQ(claim(id + 100, key, "mallory", "pw"), 404);
    EXPECT_EQ(profileOf(id), "");
    std::string hash;
    EXPECT_FALSE(server.store->findProfileHash("mallory", &hash));
}

TEST_P(ClaimTest, ProfileCollectsClaimedResults) {
    // Quotes, SQL text and markup in the name must be stored exactly as given.
    const std::string name = "x'); DROP TABLE results; -- <i>\"";
    EXPECT_EQ(claim(id, key, name, "secret"), 200);
    EXPECT_EQ(profileOf(id), name);
    std::string hash;
    ASSERT_TRUE(server.store->findProfileHash(name, &hash));
    // The stored value is an argon2id encoded hash and never holds the password text.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash.find("secret"), std::string::npos);
    // A claimed result answers 409 to a second claim, and its profile stays the same.
    EXPECT_EQ(claim(id, key, "someone else", "pw"), 409);  // claimed once
    EXPECT_EQ(profileOf(id), name);

    int key2 = 0;
    const int id2 = uploadOk(client, sampleDocument(), &key2);
    // Once a profile exists, claiming into it needs its password: a wrong one gives 403 and leaves
    // the result unclaimed.
    EXPECT_EQ(claim(id2, key2, name, "not the secret"), 403);
    EXPECT_EQ(profileOf(id2), "");
    EXPECT_EQ(claim(id2, key2, name, "secret"), 200);

    // The profile page must link both claimed results and show the name escaped.
    httplib::Params query{{"name", name}};
    auto page = client.Get("/zephyrant2/profile", query, httplib::Headers());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("view?id=" + std::to_string(id) + "\""), std::string::npos);
    EXPECT_NE(page->body.find("view?id=" + std::to_string(id2) + "\""), std::string::npos);
    EXPECT_NE(page->body.find("&lt;i&gt;&quot;"), std::string::npos);
    EXPECT_EQ(page->body.find("<i>"), std::string::npos);
    EXPECT_EQ(server.store->resultCount(), 2);
    auto unknown = client.Get("/zephyrant2/profile?name=nobody");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

// A claim never reads the stored document: the key is checked with one small query and the page
// comes from the result's tables, so an unreadable document changes nothing.
// A database that fails or does not answer is "unavailable" (503, with Retry-After) on every
// page, never "not found".
TEST(UnavailableStoreTest, EveryPageSaysUnavailableNotMissing) {
    initSecrets();
    testkit::FakeResultStore store;
    ResultServer server(&store, testkit::fastServerConfig());
    int port = 0;
    std::string error;
    ASSERT_TRUE(server.bind("127.0.0.1", 0, &port, &error)) << error;
    server.runInBackground();
    httplib::Client client("127.0.0.1", port);
    int key = 0;
    const int id = uploadOk(client, sampleDocument(), &key);
    const std::string n = std::to_string(id);
    const std::string pair = n + "," + std::to_string(uploadOk(client, sampleDocument()));
    // After two uploads the fake store is switched to failing; every page must answer 503 with
    // "Retry-After: 5" and never say "not found".
    store.down = true;
    const std::string paths[] = {
        "/zephyrant2/view?id=" + n, "/zephyrant2/document?id=" + n,
        "/zephyrant2/claim/?&id=" + n + "&key=" + std::to_string(key), "/compare?ids=" + pair,
        "/api/results/" + n, "/api/compare?ids=" + pair, "/zephyrant2/profile?name=p",
        "/", "/api/search", "/api/search.csv",
    };
    for (const std::string& path : paths) {
        auto res = client.Get(path.c_str());
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 503) << path;
        EXPECT_EQ(res->get_header_value("Retry-After"), "5") << path;
        EXPECT_EQ(res->body.find("not found"), std::string::npos) << path;
    }
    const std::string document = sampleDocument();
    auto upload = post(client, form(document, calculate_hash(document)));
    // An upload while the store is down is also 503.
    EXPECT_EQ(upload.first, 503);
    // Switching the store back makes the same page answer 200 again.
    store.down = false;
    auto back = client.Get(("/zephyrant2/view?id=" + n).c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 200);
}

TEST(ClaimCostTest, ClaimDoesNotReadTheDocument) {
    LoopbackServer server;
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    int key = 0;
    const int id = uploadOk(client, sampleDocument(), &key);
    {
        sqlite3* db = nullptr;
        // Opens the SQLite file directly and overwrites the stored document with text that is not
        // XML.
        ASSERT_EQ(sqlite3_open(server.location.c_str(), &db), SQLITE_OK);
        const std::string sql =
            "UPDATE result_documents SET document = 'not xml' WHERE result_id = " + std::to_string(id);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // Exactly one changed row confirms the result's document was replaced.
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    const std::string path = "/zephyrant2/claim/?&id=" + std::to_string(id) + "&key=";
    // The key check still works on a result whose document is unreadable: the wrong key gets 403
    // and the right one 200.
    auto wrong = client.Get((path + std::to_string(key ^ 1)).c_str());
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    auto right = client.Get((path + std::to_string(key)).c_str());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 200);
}

TEST(ClaimLimitTest, FailedClaimsAreLimitedPerResultAddressAndProfile) {
    ServerConfig config = testkit::fastServerConfig();
    // Small limits so a few requests reach them: 3 failures per result, 6 per address, 2 per
    // profile.
    config.claims.perResult = 3;
    config.claims.perAddress = 6;
    config.claims.perProfile = 2;
    LoopbackServer server(testkit::StoreEngine::kSqlite, config);
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    auto claim = [&](int id, int key, const char* profile, const char* password) {
        httplib::Params params{{"profile", profile}, {"password", password}};
        auto res = client.Post(("/zephyrant2/claim/?&id=" + std::to_string(id) + "&key=" +
                                std::to_string(key)).c_str(), params);
        return res ? res->status : -1;
    };
    int key1 = 0, key2 = 0, key3 = 0, key4 = 0;
    const int id1 = uploadOk(client, sampleDocument(), &key1);
    const int id2 = uploadOk(client, sampleDocument(), &key2);
    const int id3 = uploadOk(client, sampleDocument(), &key3);
    const int id4 = uploadOk(client, sampleDocument(), &key4);
    // Three wrong keys use up id1's allowance; afterwards even its right key answers 429.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(claim(id1, key1 ^ (i + 1), "p", "pw"), 403);
    EXPECT_EQ(claim(id1, key1, "p", "pw"), 429);  // even the right key, until the window ends
    // This claim also creates profile "owner" with password "secret", used by the next checks.
    EXPECT_EQ(claim(id2, key2, "owner", "secret"), 200);  // other results are unaffected

    // Wrong passwords count against the profile (and the address: 3 + 2 = 5 failures now).
    EXPECT_EQ(claim(id3, key3, "owner", "guess1"), 403);
    EXPECT_EQ(claim(id3, key3, "owner", "guess2"), 403);
    // The third try is refused with 429 even with the right password, as the profile has two
    // failures.
    EXPECT_EQ(claim(id3, key3, "owner", "secret"), 429);
    EXPECT_EQ(claim(id4, key4 ^ 1, "other", "pw"), 403);  // the address's sixth failure
    // The address has used up its failures: refused whatever the key.
    auto locked = client.Get(("/zephyrant2/claim/?&id=" + std::to_string(id4) + "&key=" +
                              std::to_string(key4)).c_str());
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->status, 429);
    EXPECT_FALSE(locked->get_header_value("Retry-After").empty());
}

// Behind a trusted proxy with the documented limits: an attacker's wrong keys and passwords
// from one address refuse that address, never the owner at another.
class LockOutTest : public testkit::EngineTest {
protected:
    static ServerConfig proxied() {
        ServerConfig config = testkit::fastServerConfig();
        std::string error;
        EXPECT_TRUE(config.trustedProxies.parse("127.0.0.1", &error)) << error;
        return config;
    }
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(server.ready) << server.error;
    }
    // With no profile it sends a GET, which checks only the key; with one it POSTs the credentials
    // as a form.
    int claim(const char* from, int id, int key, const std::string& profile = "",
              const std::string& password = "") {
        const std::string path =
            "/zephyrant2/claim/?&id=" + std::to_string(id) + "&key=" + std::to_string(key);
        const httplib::Headers headers{{"X-Forwarded-For", from}};
        auto res = profile.empty()
                       ? client.Get(path.c_str(), headers)
                       : client.Post(path.c_str(), headers,
                                     httplib::Params{{"profile", profile}, {"password", password}});
        return res ? res->status : -1;
    }

    // Declared before `client` so the client is built with the port the server bound.
    LoopbackServer server{GetParam(), proxied()};
    httplib::Client client{"127.0.0.1", server.port};
};

const char kAttacker[] = "198.51.100.7";
const char kOwner[] = "203.0.113.5";

TEST_P(LockOutTest, WrongKeysFromOneAddressLeaveTheOwnerIn) {
    int key = 0, other = 0;
    const int id = uploadOk(client, sampleDocument(), &key);
    const int elsewhere = uploadOk(client, sampleDocument(), &other);
    std::vector<int> answers;
    // Thirty wrong keys from one address: the first ten get 403 and the other twenty 429.
    for (int i = 1; i <= 30; ++i) answers.push_back(claim(kAttacker, id, key ^ i));
    EXPECT_EQ(std::count(answers.begin(), answers.begin() + 10, 403), 10);
    EXPECT_EQ(std::count(answers.begin() + 10, answers.end(), 429), 20);
    EXPECT_EQ(claim(kAttacker, id, key), 429);
    // The right key from another address still opens the page and completes the claim.
    EXPECT_EQ(claim(kOwner, id, key), 200);
    EXPECT_EQ(claim(kOwner, id, key, "owner", "secret"), 200);
    // 10 counted failures of 30: the attacker may still try elsewhere.
    EXPECT_EQ(claim(kAttacker, elsewhere, other), 200);
}

TEST_P(LockOutTest, WrongPasswordsFromOneAddressLeaveTheOwnerIn) {
    int key = 0;
    const int first = uploadOk(client, sampleDocument(), &key);
    ASSERT_EQ(claim(kOwner, first, key, "owner", "secret"), 200);
    int bait = 0;
    const int own = uploadOk(client, sampleDocument(), &bait);  // the attacker's own result
    // Ten wrong passwords for "owner" from one address all get 403; the eleventh try, even with
    // the right password, gets 429.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(claim(kAttacker, own, bait, "owner", "guess" + std::to_string(i)), 403) << i;
    EXPECT_EQ(claim(kAttacker, own, bait, "owner", "secret"), 429);
    const int next = uploadOk(client, sampleDocument(), &key);
    // The profile's owner, at another address, can still claim into it.
    EXPECT_EQ(claim(kOwner, next, key, "owner", "secret"), 200);
    EXPECT_EQ(claim(kAttacker, own, bait, "attacker", "pw"), 200);  // its other profiles: open
}

ZEPHYRANT_ON_EVERY_ENGINE(LockOutTest);

TEST_P(ClaimTest, BadProfileNamesAreRefused) {
    // An empty name, a 65-byte name, a name with a tab and an empty password are each refused with
    // 400, and the result stays unclaimed.
    EXPECT_EQ(claim(id, key, "", "pw"), 400);
    EXPECT_EQ(claim(id, key, std::string(65, 'n'), "pw"), 400);
    EXPECT_EQ(claim(id, key, "tab\there", "pw"), 400);
    EXPECT_EQ(claim(id, key, "name", ""), 400);
    EXPECT_EQ(profileOf(id), "");
}

// The same input gets the same answer from either engine: text is checked once before the
// store, and no index can refuse what that check lets through.
TEST_P(ClaimTest, BothEnginesAnswerTheSameInputAlike) {
    // \xe9 on its own is not a valid UTF-8 sequence.
    const std::string badUtf8 = "caf\xe9";
    std::string euros;  // 341 euro signs: 1023 bytes, the longest text value a document may hold
    for (int i = 0; i < 341; ++i) euros += "\xE2\x82\xAC";
    SampleOptions widest;
    widest.processor = euros;
    SampleOptions tooLong;
    // Two bytes past 1023, so this document is refused with 400.
    tooLong.processor = euros + "xx";
    const std::string wide = sampleDocument(widest), over = sampleDocument(tooLong);
    EXPECT_EQ(post(client, form(wide, calculate_hash(wide))).first, 200);
    EXPECT_EQ(post(client, form(over, calculate_hash(over))).first, 400);
    const struct {
        std::string path;
        int status;
    } pages[] = {
        {"/search?processor=" + badUtf8, 400},
        {"/api/search?os=" + badUtf8, 400},
        {"/zephyrant2/profile?name=" + badUtf8, 404},
        {"/search?processor=%E2%82%AC%E2%82%AC", 200},
    };
    // Invalid UTF-8 in a search answers 400, and in a profile name 404; two euro signs search
    // normally.
    for (const auto& p : pages) {
        auto res = client.Get(p.path.c_str());
        ASSERT_TRUE(res) << p.path;
        EXPECT_EQ(res->status, p.status) << p.path;
    }
    // The search for two euro signs must count exactly the one wide document uploaded above.
    auto found = client.Get("/api/search?processor=%E2%82%AC%E2%82%AC");
    ASSERT_TRUE(found);
    EXPECT_NE(found->body.find("\"total\":1"), std::string::npos) << found->body.substr(0, 200);
    EXPECT_EQ(claim(id, key, badUtf8, "pw"), 400);
    // A three-byte sequence cut after two bytes is refused like any other invalid UTF-8.
    EXPECT_EQ(claim(id, key, "p\xE2\x82", "pw"), 400);
    EXPECT_EQ(profileOf(id), "");
}

TEST_P(ClaimTest, CredentialsAreTakenFromTheFormBodyOnly) {
    // A profile given in the query string is ignored, so the body lacks it and the claim is 400.
    httplib::Params body{{"password", "pw"}};
    auto res = client.Post((claimPath(id, key) + "&profile=p").c_str(), body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    // A percent-encoded "password" in the query is ignored too; only the final claim with both
    // fields in the body succeeds.
    auto encoded = client.Post((claimPath(id, key) + "&%70assword=pw").c_str(),
                               httplib::Params{{"profile", "p"}});
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->status, 400);
    EXPECT_EQ(profileOf(id), "");
    EXPECT_EQ(claim(id, key, "p", "pw"), 200);
}

TEST(ServerHeadersTest, EveryPageForbidsFramingScriptsAndSniffing) {
    LoopbackServer server;
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    // Error pages and the API answer carry the same headers as ordinary pages.
    for (const char* path : {"/", "/zephyrant2/view?id=7", "/no/such/page", "/api/search"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY") << path;
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << path;
        const std::string policy = res->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << path;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << path;
    }
}

TEST(UploadQuotaTest, AnAddressPastItsQuotaIsToldToWait) {
    ServerConfig config = testkit::fastServerConfig();
    // 8 KiB per hour at about 2 KB per form allows three to five uploads before the address gets
    // 429.
    config.uploadQuotaBytesPerHour = 8 << 10;
    LoopbackServer server(testkit::StoreEngine::kSqlite, config);
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    const std::string document = sampleDocument();  // about 1.5 KB, 2 KB with the form
    int accepted = 0, status = 200;
    std::string retry;
    // Stops at the first answer other than 200, or after ten uploads.
    for (int i = 0; i < 10 && status == 200; ++i) {
        auto res = client.Post(kSubmit, form(document, calculate_hash(document)));
        ASSERT_TRUE(res);
        status = res->status;
        retry = res->get_header_value("Retry-After");
        if (status == 200) ++accepted;
    }
    EXPECT_GE(accepted, 3);
    EXPECT_LE(accepted, 5);
    EXPECT_EQ(status, 429);
    EXPECT_FALSE(retry.empty());
    // Refused uploads are not stored: the count equals the accepted ones.
    EXPECT_EQ(server.store->resultCount(), accepted);
}

// No password hash can start: a claim that needs one is told to come back, not refused.
TEST(PasswordHashQueueTest, AClaimBeyondTheQueueIsToldToComeBack) {
    ServerConfig config = testkit::fastServerConfig();
    // With no hashing slot and no queue place, any claim that needs a password hash cannot start.
    config.maxConcurrentHashes = 0;
    config.maxQueuedHashes = 0;
    LoopbackServer server(testkit::StoreEngine::kSqlite, config);
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    int key = 0;
    const int id = uploadOk(client, sampleDocument(), &key);
    auto res = client.Post(("/zephyrant2/claim/?&id=" + std::to_string(id) + "&key=" +
                            std::to_string(key)).c_str(),
                           httplib::Params{{"profile", "p"}, {"password", "pw"}});
    ASSERT_TRUE(res);
    // The claim is told to retry in 5 s, and no profile is created.
    EXPECT_EQ(res->status, 503);
    EXPECT_EQ(res->get_header_value("Retry-After"), "5");
    std::string hash;
    EXPECT_FALSE(server.store->findProfileHash("p", &hash));
}

TEST_P(ResultServerTest, ConcurrentUploadsAreAllStored) {
    LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    const int kThreads = 8;
    const int kPerThread = 25;
    const std::string document = sampleDocument();
    // One vector per thread, so threads never write the same container and need no lock.
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> clients;
    for (int t = 0; t < kThreads; ++t) {
        clients.emplace_back([&, t] {
            UploadTarget target;
            target.host = server.host();
            for (int i = 0; i < kPerThread; ++i) {
                int id = 0, key = 0;
                std::string message, claimUrl;
                if (sendResultTo(target, document, &id, &key, &message, &claimUrl)) {
                    ids[t].push_back(id);
                } else {
                    failures[t] += message + "\n";
                }
            }
        });
    }
    for (std::thread& thread : clients) thread.join();
    for (const std::string& failure : failures) EXPECT_EQ("", failure);
    std::set<int> distinct;
    for (const std::vector<int>& list : ids) distinct.insert(list.begin(), list.end());
    // 8 × 25 = 200 uploads, each with its own id, and all of them stored.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(server.store->resultCount(), kThreads * kPerThread);
}

// Runs every ResultServerTest for each store engine.
ZEPHYRANT_ON_EVERY_ENGINE(ResultServerTest);
ZEPHYRANT_ON_EVERY_ENGINE(ClaimTest);

}  // namespace
}  // namespace zephyrant
