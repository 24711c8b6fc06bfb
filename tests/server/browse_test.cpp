// Tests of the result browser's pages and API on an in-memory store: escaping, paging links,
// comparison ratios and shared bar scale, standing, refusals, and JSON read back by Python.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "server/browse.h"
#include "server/html.h"
#include "server/json.h"
#include "tests/server/fake_result_store.h"
#include "tests/support/engine_test.h"
#include "tests/support/loopback.h"
#include "tests/support/sample_document.h"
#include "submit/upload.h"

namespace zephyrant {
namespace {

using testing::FakeResultStore;

const char kHostile[] = "<script>alert('x')</script>&amp;\"";
const char kHostileEscaped[] = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;amp;&quot;";

struct Sample {
    int score = 1000;
    std::string processor = "Test CPU 3000";
    std::string os = "Linux 6.1";
    std::string benchmark = "Blowfish";
    std::string comment = "24.5 MB/sec";
    bool memorySection = true;
};

DocumentSummary summary(const Sample& s) {
    DocumentSummary d;
    d.version = "Zephyrant 2.1.13";
    d.score = s.score;
    d.elapsed = 61.5;
    d.metrics = {{1, "Platform", "Linux x86-64", 0}, {3, "Operating System", s.os, 0},
                 {6, "Processor", s.processor, 0}, {8, "Logical Processors", "2", 2}};
    SectionSummary integer{"Integer", 1, s.score, 11, {}};
    integer.benchmarks.push_back({s.benchmark, 101, 2, {{1, false, 25690112.0, s.comment, s.score, 11},
                                                         {2, true, 51380224.0, "49 MB/sec", 2 * s.score, 22}}});
    d.sections.push_back(integer);
    if (s.memorySection) d.sections.push_back({"Memory", 3, s.score / 2, 9, {}});
    return d;
}

int addSample(FakeResultStore& store, int score, const std::string& processor = "Test CPU 3000") {
    Sample s;
    s.score = score;
    s.processor = processor;
    return store.add(summary(s));
}

QueryParams params(std::initializer_list<std::pair<const std::string, std::string>> list) {
    return QueryParams(list);
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs a Python program on `json` (standard input) and returns what it prints; "skip" when
// there is no python3 to check with.
std::string python(const std::string& json, const std::string& program) {
    testing::TempDir dir;
    const std::string input = dir.path + "/in.json", script = dir.path + "/check.py";
    std::ofstream(input, std::ios::binary) << json;
    std::ofstream(script) << "import json, sys\ndata = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                          << program << "\n";
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) return "skip";
    FILE* pipe = popen(("python3 " + script + " " + input + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    if (pipe) pclose(pipe);
    return out;
}

TEST(BrowseTest, EveryPageEscapesDocumentText) {
    FakeResultStore store;
    Sample s;
    s.processor = s.os = s.benchmark = s.comment = kHostile;
    DocumentSummary d = summary(s);
    d.version = kHostile;
    d.metrics.push_back({23, kHostile, kHostile, 0});
    d.sections[1].name = kHostile;
    const int first = store.add(d, 1700000000, kHostile);
    const int second = store.add(d, 1700000100, kHostile);
    StoredResult stored;
    ASSERT_TRUE(store.findResult(second, &stored));
    const std::string pages[] = {
        searchReply(store, {}).body,
        searchReply(store, params({{"processor", kHostile}})).body,
        profileReply(store, params({{"name", kHostile}})).body,
        compareReply(store, params({{"ids", std::to_string(first) + "," + std::to_string(second)}})).body,
        standingHtml(store, stored),
    };
    for (const std::string& html : pages) {
        EXPECT_TRUE(has(html, kHostileEscaped)) << html.substr(0, 400);
        EXPECT_FALSE(has(html, "<script")) << html;
        EXPECT_FALSE(has(html, "\"<")) << html;
    }
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(has(pages[i], "<meta name=\"viewport\"")) << i;
}

TEST(BrowseTest, ListsPageNewestFirstWithLinksThatKeepTheFilter) {
    FakeResultStore store;
    for (int i = 1; i <= 7; ++i) addSample(store, 100 * i, "Fast CPU & co");
    addSample(store, 5000, "Other");
    const QueryParams filter = params({{"processor", "fast cpu & co"}, {"per_page", "3"}});
    const std::string first = searchReply(store, filter).body;
    EXPECT_TRUE(has(first, "7 results, newest first; page 1 of 3."));
    EXPECT_LT(first.find(">7</a>"), first.find(">6</a>"));
    EXPECT_FALSE(has(first, ">4</a>"));
    EXPECT_FALSE(has(first, ">8</a>"));
    const std::string base = "/?processor=fast%20cpu%20%26%20co&amp;per_page=3";
    EXPECT_TRUE(has(first, "<a href=\"" + base + "&amp;page=2\" rel=\"next\">"));
    EXPECT_TRUE(has(first, "<a href=\"" + base + "&amp;page=3\">3</a>"));
    EXPECT_FALSE(has(first, "rel=\"prev\""));

    QueryParams last = filter;
    last.emplace("page", "3");
    const std::string third = searchReply(store, last).body;
    EXPECT_TRUE(has(third, ">1</a>"));
    EXPECT_FALSE(has(third, ">2</a></td>"));
    EXPECT_TRUE(has(third, "<a href=\"" + base + "\">1</a>"));  // page 1 has one address
    EXPECT_TRUE(has(third, "rel=\"prev\""));
    EXPECT_FALSE(has(third, "rel=\"next\""));

    QueryParams beyond = filter;
    beyond.emplace("page", "9");
    BrowseReply empty = searchReply(store, beyond);
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(has(empty.body, "No results on this page."));

    const std::string scored = searchReply(store, params({{"min_score", "300"}, {"max_score", "500"}})).body;
    EXPECT_TRUE(has(scored, "3 results,"));
}

TEST(BrowseTest, ProfilePagesArePaged) {
    FakeResultStore store;
    for (int i = 0; i < 5; ++i) store.add(summary(Sample()), 1700000000 + i, "ann");
    store.add(summary(Sample()));
    const std::string page = profileReply(store, params({{"name", "ann"}, {"per_page", "2"}, {"page", "2"}})).body;
    EXPECT_TRUE(has(page, "5 results, newest first; page 2 of 3."));
    EXPECT_TRUE(has(page, "href=\"/zephyrant2/profile?name=ann&amp;per_page=2&amp;page=3\""));
    EXPECT_TRUE(has(page, "href=\"/zephyrant2/profile?name=ann&amp;per_page=2\""));
    EXPECT_EQ(profileReply(store, params({{"name", "bob"}})).status, 404);
}

TEST(BrowseTest, BadParametersAreRefusedWithAReason) {
    FakeResultStore store;
    addSample(store, 1000);
    addSample(store, 2000);
    struct Case {
        QueryParams params;
        const char* reason;
    };
    const Case searches[] = {
        {params({{"page", "0"}}), "page must be"},
        {params({{"page", "1000001"}}), "page must be"},
        {params({{"page", "two"}}), "page must be"},
        {params({{"per_page", "1001"}}), "per_page must be"},
        {params({{"min_score", "-5"}}), "min_score must be"},
        {params({{"max_score", "99999999999"}}), "max_score must be"},
        {params({{"min_score", "10"}, {"max_score", "5"}}), "greater than max_score"},
        {params({{"processor", std::string(201, 'p')}}), "longer than 200"},
        {params({{"os", "a\nb"}}), "control character"},
    };
    for (const Case& c : searches) {
        for (const BrowseReply& r : {searchReply(store, c.params), apiSearchReply(store, c.params),
                                     apiSearchCsvReply(store, c.params)}) {
            EXPECT_EQ(r.status, 400) << c.reason;
            EXPECT_TRUE(has(r.body, c.reason)) << r.body;
        }
    }
    const Case compares[] = {
        {params({{"ids", "1"}}), "give 2 to 8"},
        {params({}), "give 2 to 8"},
        {params({{"ids", "1,2,3,4,5,6,7,8,9"}}), "at most 8"},
        {params({{"ids", "1,x"}}), "separated by commas"},
        {params({{"ids", "1,,2"}}), "separated by commas"},
        {params({{"ids", "0,1"}}), "separated by commas"},
        {params({{"ids", "1,2,1"}}), "given twice"},
    };
    for (const Case& c : compares) {
        for (const BrowseReply& r : {compareReply(store, c.params), apiCompareReply(store, c.params)}) {
            EXPECT_EQ(r.status, 400) << c.reason;
            EXPECT_TRUE(has(r.body, c.reason)) << r.body;
        }
    }
    EXPECT_EQ(compareReply(store, params({{"ids", "1, 2"}})).status, 200);
    EXPECT_EQ(compareReply(store, params({{"ids", "1,3"}})).status, 404);
    EXPECT_EQ(apiCompareReply(store, params({{"ids", "3,1"}})).status, 404);
    EXPECT_EQ(searchReply(store, params({{"per_page", "201"}})).status, 400);
    EXPECT_EQ(apiSearchReply(store, params({{"per_page", "201"}})).status, 400);
    EXPECT_EQ(apiSearchCsvReply(store, params({{"per_page", "1000"}})).status, 200);
    for (const char* id : {"abc", "0", "-1", "2147483648", "", "1e3"})
        EXPECT_EQ(apiResultReply(store, id).status, 400) << id;
    EXPECT_EQ(apiResultReply(store, "99").status, 404);
}

TEST(BrowseTest, ComparisonLinesUpRunsWithRatiosToTheFirst) {
    FakeResultStore store;
    const int a = addSample(store, 1000);
    const int b = addSample(store, 2000);
    Sample other;
    other.score = 500;
    other.memorySection = false;
    other.benchmark = "Twofish";
    const int c = store.add(summary(other));
    const BrowseReply r = compareReply(store, params({{"id", std::to_string(a)}, {"ids", std::to_string(b) + "," + std::to_string(c)}}));
    ASSERT_EQ(r.status, 200);
    const std::string& html = r.body;
    EXPECT_TRUE(has(html, "Comparison of 3 results"));
    EXPECT_LT(html.find("Result 1<"), html.find("Result 2<"));
    EXPECT_LT(html.find("Result 2<"), html.find("Result 3<"));
    // Overall, Integer section and the Blowfish 1-thread run: 1000, 2000 (x2.00), 500 (x0.50).
    EXPECT_GE(occurrences(html, "2000 <small>\xC3\x97" "2.00</small>"), 2u);
    EXPECT_GE(occurrences(html, "500 <small>\xC3\x97" "0.50</small>"), 2u);
    EXPECT_TRUE(has(html, "Twofish"));
    EXPECT_GE(occurrences(html, "not run"), 4u);  // Memory in c; Blowfish in c; Twofish in a, b
    EXPECT_TRUE(has(html, "<th>Operating System</th>"));
    EXPECT_TRUE(has(html, "24.5 MB/sec"));
    // One scale for every page: the bar of a score is the same whatever else is shown.
    const std::string bar = scoreBar(1000, 120);
    EXPECT_TRUE(has(html, bar));
    const int big = addSample(store, 900000);
    const std::string other_page = compareReply(store, params({{"ids", std::to_string(a) + "," + std::to_string(big)}})).body;
    EXPECT_TRUE(has(other_page, bar));
    EXPECT_NE(scoreBar(1000, 120), scoreBar(10000, 120));
}

TEST(BrowseTest, ResultPageShowsItsStandingAndComparisons) {
    FakeResultStore store;
    const int older = addSample(store, 500);
    addSample(store, 9000, "Another CPU");
    const int id = addSample(store, 1500);
    addSample(store, 2500);
    addSample(store, 1000);
    StoredResult stored;
    ASSERT_TRUE(store.findResult(id, &stored));
    const std::string html = standingHtml(store, stored);
    EXPECT_TRUE(has(html, "Rank 2 of 4 with processor Test CPU 3000 (top 50%)"));
    EXPECT_TRUE(has(html, "<svg"));
    EXPECT_EQ(occurrences(html, "fill=\"#d9822b\""), 1u);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_TRUE(has(html, "href=\"/compare?ids=" + std::to_string(id) + "," + std::to_string(older) + "\""));
    EXPECT_FALSE(has(html, "ids=" + std::to_string(id) + ",2\""));  // another processor
    EXPECT_TRUE(has(html, "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(id) + "\">"));
}

TEST(BrowseTest, JsonIsValidAndCarriesTextExactly) {
    FakeResultStore store;
    Sample s;
    s.processor = std::string("quote\" back\\slash \x01 tab\t nl\n </script> \xE2\x82\xAC bad\xFF");
    s.comment = "\xF0\x9F\x98\x80 2.5 GB/s";
    const int a = store.add(summary(s), 1700000000, "ann");
    const int b = addSample(store, 2000);
    const BrowseReply result = apiResultReply(store, std::to_string(a));
    ASSERT_EQ(result.status, 200);
    EXPECT_EQ(result.contentType, "application/json; charset=utf-8");
    EXPECT_FALSE(has(result.body, "</script>"));
    EXPECT_FALSE(has(result.body, "\"key\""));
    const std::string expected = "quote\" back\\slash \x01 tab\t nl\n </script> \xE2\x82\xAC bad\xEF\xBF\xBD";
    std::string out = python(result.body,
        "m = {x['id']: x['value'] for x in data['metrics']}\n"
        "r = data['sections'][0]['benchmarks'][0]['results'][0]\n"
        "sys.stdout.buffer.write((m[6] + '|' + r['rate_text'] + '|' + data['profile'] + '|' +\n"
        "    str(data['score']) + '|' + repr(r['rate']) + '|' + str(data['standing']['count'])).encode())");
    if (out == "skip") GTEST_SKIP() << "python3 not installed: JSON not checked by a second parser";
    EXPECT_EQ(out, expected + "|\xF0\x9F\x98\x80 2.5 GB/s|ann|1000|25690112.0|1");

    const std::string ids = std::to_string(a) + "," + std::to_string(b);
    out = python(apiCompareReply(store, params({{"ids", ids}})).body,
                 "print(data['ids'], data['overall']['ratios'], data['sections'][0]['runs'][1]['ratios'],\n"
                 "      data['sections'][1]['scores'], len(data['results']))");
    EXPECT_EQ(out, "[1, 2] [1.0, 2.0] [1.0, 2.0] [500, 1000] 2\n");
    out = python(apiSearchReply(store, params({{"per_page", "1"}, {"min_score", "0"}})).body,
                 "print(data['total'], data['pages'], data['newer'], data['older'], data['results'][0]['id'],\n"
                 "      data['results'][0]['profile'], data['results'][0]['url'])");
    EXPECT_EQ(out, "2 2 None /api/search?min_score=0&per_page=1&page=2 2 None /api/results/2\n");
    out = python(apiResultReply(store, "x").body, "print(data['error'])");
    EXPECT_TRUE(has(out, "whole number")) << out;
}

TEST(BrowseTest, JsonNumbersAndStrings) {
    EXPECT_EQ(jsonString("a\"b\\c\n\x1f<&>"), "\"a\\\"b\\\\c\\n\\u001f\\u003c\\u0026\\u003e\"");
    EXPECT_EQ(jsonString("\xC0\xAF|\xED\xA0\x80|\xE2\x82"), "\"\\ufffd\\ufffd|\\ufffd\\ufffd\\ufffd|\\ufffd\\ufffd\"");
    EXPECT_EQ(jsonNumber(0.1), "0.1");
    EXPECT_EQ(jsonNumber(25690112.0), "25690112.0");
    EXPECT_EQ(jsonNumber(1e300), "1e+300");
    for (double value : {1.0 / 3, 2.0 / 3 * 1e-300, 1.7976931348623157e308, -4.9e-324})
        EXPECT_EQ(std::strtod(jsonNumber(value).c_str(), nullptr), value) << jsonNumber(value);
    EXPECT_EQ(jsonNumber(0.0 / 0.0), "null");
    EXPECT_EQ(jsonNumber(1e300 * 1e300), "null");
}

TEST(BrowseTest, CsvQuotesAndDefusesFormulas) {
    FakeResultStore store;
    Sample s;
    s.processor = "=HYPERLINK(\"x\"), \"CPU\"\nline";
    store.add(summary(s), 1700000000, "-ann");
    const BrowseReply r = apiSearchCsvReply(store, {});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.attachmentName, "zephyrant-results.csv");
    EXPECT_EQ(r.body, "id,created,score,version,processor,platform,os,profile\r\n"
                      "1,1700000000,1000,Zephyrant 2.1.13,\"'=HYPERLINK(\"\"x\"\"), \"\"CPU\"\"\nline\","
                      "Linux x86-64,Linux 6.1,'-ann\r\n");
}

// Leading blanks and control characters do not hide a formula from the guard.
TEST(BrowseTest, CsvDefusesFormulasBehindBlanksAndControlCharacters) {
    const struct {
        std::string processor, cell;
    } cases[] = {
        {" =1+1", "' =1+1"},       {"\t=1+1", "'\t=1+1"},     {"\r@SUM(A1)", "\"'\r@SUM(A1)\""},
        {"\n =1", "\"'\n =1\""},  {"\x01+1", "'\x01+1"},     {"\ttab", "'\ttab"},
        {"a =1", "a =1"},          {"Ryzen 5 -X", "Ryzen 5 -X"},
    };
    for (const auto& c : cases) {
        FakeResultStore store;
        Sample s;
        s.processor = c.processor;
        store.add(summary(s));
        const BrowseReply r = apiSearchCsvReply(store, {});
        EXPECT_NE(r.body.find(",Zephyrant 2.1.13," + c.cell + ",Linux"), std::string::npos)
            << c.cell << " in " << r.body;
    }
}

// The routes reach the browser's answers through the real server, on each store engine.
class BrowseServerTest : public testing::EngineTest {};

TEST_P(BrowseServerTest, RoutesPagesAndApi) {
    testing::LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    const std::string document = testing::sampleDocument();
    for (int i = 0; i < 2; ++i) {
        auto res = client.Post("/zephyrant2/submit_zephyrant2",
                               httplib::MultipartFormDataItems{{"document", document, "", ""},
                                                               {"hash", calculate_hash(document), "", ""}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }
    struct Case {
        const char* path;
        int status;
        const char* type;
        const char* text;
    };
    const Case cases[] = {
        {"/", 200, "text/html", "name=\"viewport\""},
        {"/search?page=1", 200, "text/html", "2 results"},
        {"/zephyrant2/view?id=1", 200, "text/html", "name=\"viewport\""},
        {"/zephyrant2/view?id=1", 200, "text/html", "Rank 1 of 2 with processor"},
        {"/?processor=TEST%20processor&min_score=1234&max_score=1234", 200, "text/html", "2 results"},
        {"/?processor=other", 200, "text/html", "0 results"},
        {"/compare?ids=1,2", 200, "text/html", "Comparison of 2 results"},
        {"/compare?ids=1", 400, "text/html", "give 2 to 8"},
        {"/api/results/2", 200, "application/json", "\"id\":2,"},
        {"/api/results/abc", 400, "application/json", "whole number"},
        {"/api/results/7", 404, "application/json", "no result 7"},
        {"/api/search?per_page=1", 200, "application/json", "\"total\":2,"},
        {"/api/compare?ids=2,1", 200, "application/json", "\"ids\":[2,1]"},
        {"/api/search.csv", 200, "text/csv", "id,created,score"},
        {"/api/search.csv?page=x", 400, "text/plain", "page must be"},
    };
    for (const Case& c : cases) {
        auto res = client.Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type").rfind(c.type, 0), 0u) << c.path;
        EXPECT_TRUE(has(res->body, c.text)) << c.path << ": " << res->body.substr(res->body.find("<h1>"), 300);
    }
    auto csv = client.Get("/api/search.csv");
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->get_header_value("Content-Disposition"), "attachment; filename=\"zephyrant-results.csv\"");
}

ZEPHYRANT_ON_EVERY_ENGINE(BrowseServerTest);

}  // namespace
}  // namespace zephyrant
