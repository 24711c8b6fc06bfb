// Tests of the result browser's pages and API on an in-memory store: escaping, paging links,
// comparison ratios and shared bar scale, standing, refusals, and JSON read back by Python.
#include "server/browse.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "server/pages/browse_pages.h"
#include "server/pages/html.h"
#include "server/api/json.h"
#include "server/pages/pages.h"
#include "submit/upload.h"
#include "tests/server/fake_result_store.h"
#include "tests/support/engine_test.h"
#include "tests/support/loopback.h"
#include "tests/support/sample_document.h"

namespace zephyrant {
namespace {

using testkit::FakeResultStore;

// Holds every character HTML escapes plus an entity already written out, whose & must be escaped
// again to give &amp;amp;.
const char kHostile[] = "<script>alert('x')</script>&amp;\"";
const char kHostileEscaped[] = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;amp;&quot;";

// Defaults for one sample result; tests change single fields.
struct Sample {
    int score = 1000;
    std::string processor = "Test CPU 3000";
    std::string os = "Linux 6.1";
    std::string benchmark = "Blowfish";
    std::string comment = "24.5 MB/sec";
    bool memorySection = true;
};

// Metric 6 is the processor, which Python reads back later; the Integer section has one benchmark
// with two results, a 1-thread scalar scored s.score and a 2-thread vector scored twice that, and
// Memory, when kept, scores half.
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

// Returns the store's id; ids count up from 1 in the order results are added, which the link and
// page expectations below rely on.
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
    // The search restarts one past each hit, so overlapping matches count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs a Python program on `json` (standard input) and returns what it prints; "skip" when
// there is no python3 to check with.
std::string python(const std::string& json, const std::string& program) {
    testkit::TempDir dir;
    const std::string input = dir.path + "/in.json", script = dir.path + "/check.py";
    std::ofstream(input, std::ios::binary) << json;
    std::ofstream(script) << "import json, sys\ndata = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                          << program << "\n";
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) return "skip";
    FILE* pipe = popen(("python3 " + script + " " + input + " 2>&1").c_str(), "r");
    std::string out;
    char buffer[4096];
    // Reads the whole output in 4096-byte pieces; a failed popen leaves the text empty.
    for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    if (pipe) pclose(pipe);
    return out;
}

// Hostile text goes into every document field, the profile name and a section name, and two stored
// copies give compare its two ids.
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
        compareReply(store, params({{"ids", std::to_string(first) + "," + std::to_string(second)}}))
            .body,
        standingHtml(store, stored),
        viewPage(stored, stored.summary, std::string()),
    };
    // No page may contain the raw text: no '<script' at all, and no quote followed by '<', which
    // would mean markup inside an attribute.
    for (const std::string& html : pages) {
        EXPECT_TRUE(has(html, kHostileEscaped)) << html.substr(0, 400);
        EXPECT_FALSE(has(html, "<script")) << html;
        EXPECT_FALSE(has(html, "\"<")) << html;
    }
    // Only the four complete list and comparison replies are checked for the viewport tag.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(has(pages[i], "<meta name=\"viewport\"")) << i;
}

// Past the count bound a list says so and pages by key: Older leads past the last row shown,
// Newer back before the first, and every hop shows the neighbouring rows with no gap.
TEST(BrowseTest, LargeListsSayMoreThanTheBoundAndPageByKey) {
    // With 10,005 results the count passes the bound, so the list stops counting and numbering
    // pages and pages by id instead.
    FakeResultStore store;
    const int count = static_cast<int>(kCountBound) + 5;
    // Odd ids get Fast CPU, and scores stay below 3000.
    for (int i = 1; i <= count; ++i) addSample(store, i % 3000, i % 2 ? "Fast CPU" : "Slow CPU");
    const std::string first = searchReply(store, params({{"per_page", "2"}})).body;
    EXPECT_TRUE(has(first, "<p>more than 10,000 results, newest first.</p>")) << first.substr(0, 2000);
    // The newest page shows ids count and count - 1, so Older asks for rows before count - 1, the
    // last one shown.
    const std::string older = "/?per_page=2&amp;before=" + std::to_string(count - 1);
    EXPECT_TRUE(has(first, "<a href=\"" + older + "\" rel=\"next\">"));
    EXPECT_FALSE(has(first, "rel=\"prev\""));
    EXPECT_FALSE(has(first, "Newest"));

    const std::string second =
        searchReply(store, params({{"per_page", "2"}, {"before", std::to_string(count - 1)}})).body;
    // Before count - 1 gives count - 2 and count - 3; Newer asks for rows after the first one
    // shown, Older for rows before the last, and a plain link returns to the newest page.
    EXPECT_TRUE(has(second, ">" + std::to_string(count - 2) + "</a>"));
    EXPECT_TRUE(has(second, ">" + std::to_string(count - 3) + "</a>"));
    EXPECT_TRUE(has(second, "<a href=\"/?per_page=2\">"));  // the newest page
    EXPECT_TRUE(has(second, "<a href=\"/?per_page=2&amp;after=" + std::to_string(count - 2) +
                                "\" rel=\"prev\">"));
    EXPECT_TRUE(has(second, "<a href=\"/?per_page=2&amp;before=" + std::to_string(count - 3) +
                                "\" rel=\"next\">"));
    // Back from there: the two rows just newer, and no Newer link on the newest page.
    const std::string back =
        searchReply(store, params({{"per_page", "2"}, {"after", std::to_string(count - 2)}})).body;
    EXPECT_TRUE(has(back, ">" + std::to_string(count) + "</a>"));
    EXPECT_TRUE(has(back, ">" + std::to_string(count - 1) + "</a>"));
    EXPECT_FALSE(has(back, "rel=\"prev\""));
    // The oldest page has no Older link; an old page-number address still answers its rows.
    const std::string oldest = searchReply(store, params({{"per_page", "2"}, {"before", "3"}})).body;
    // Before 3 shows ids 2 and 1, still with a Newer link.
    EXPECT_TRUE(has(oldest, "rel=\"prev\""));
    EXPECT_FALSE(has(oldest, "rel=\"next\""));
    // page=3 at two a page skips the four newest, so it starts at count - 4 and its Older link
    // reads before count - 5.
    const std::string numbered = searchReply(store, params({{"per_page", "2"}, {"page", "3"}})).body;
    EXPECT_TRUE(has(numbered, ">" + std::to_string(count - 4) + "</a>"));
    EXPECT_TRUE(has(numbered, "before=" + std::to_string(count - 5) + "\" rel=\"next\""));
    // A filter that matches fewer than the bound is counted and numbered as before.
    const std::string some = searchReply(store, params({{"processor", "fast"}})).body;
    // 'fast' matches 'Fast CPU' whatever the case; 10,005 ids hold 5003 odd ones, and 101 pages
    // means a default page size of 50: 5003 / 50 = 100.06, rounded up.
    EXPECT_TRUE(has(some, "5003 results, newest first; page 1 of 101."));

    const std::string json = apiSearchReply(store, params({{"per_page", "2"}})).body;
    EXPECT_TRUE(has(json, "\"total\":10000,\"total_exact\":false,\"page\":1,\"per_page\":2,"
                          "\"pages\":null,\"newer\":null,\"older\":\"/api/search?per_page=2\\u0026before=" +
                          std::to_string(count - 1) + "\"")) << json.substr(0, 300);
    // before and after given together, or a value that is not a number, are refused with 400.
    EXPECT_EQ(searchReply(store, params({{"before", "1"}, {"after", "2"}})).status, 400);
    EXPECT_EQ(searchReply(store, params({{"before", "x"}})).status, 400);
}

TEST(BrowseTest, ListsPageNewestFirstWithLinksThatKeepTheFilter) {
    FakeResultStore store;
    // Seven results match the filter, ids 1 to 7 scoring 100 to 700; id 8 has another processor.
    for (int i = 1; i <= 7; ++i) addSample(store, 100 * i, "Fast CPU & co");
    addSample(store, 5000, "Other");
    // The filter differs in case from the stored name and holds a space and an &.
    const QueryParams filter = params({{"processor", "fast cpu & co"}, {"per_page", "3"}});
    const std::string first = searchReply(store, filter).body;
    EXPECT_TRUE(has(first, "7 results, newest first; page 1 of 3."));
    EXPECT_LT(first.find(">7</a>"), first.find(">6</a>"));
    EXPECT_FALSE(has(first, ">4</a>"));
    EXPECT_FALSE(has(first, ">8</a>"));
    // In the links the space becomes %20 and the & becomes %26, while the parameters are joined by
    // &amp; as HTML needs.
    const std::string base = "/?processor=fast%20cpu%20%26%20co&amp;per_page=3";
    EXPECT_TRUE(has(first, "<a href=\"" + base + "&amp;page=2\" rel=\"next\">"));
    EXPECT_TRUE(has(first, "<a href=\"" + base + "&amp;page=3\">3</a>"));
    EXPECT_FALSE(has(first, "rel=\"prev\""));
    // The page's own rows as data; the CSV names its page size, as its default differs.
    EXPECT_TRUE(has(first, "href=\"/api/search?processor=fast%20cpu%20%26%20co&amp;per_page=3\""));
    EXPECT_TRUE(
        has(first, "href=\"/api/search.csv?processor=fast%20cpu%20%26%20co&amp;per_page=3\""));

    QueryParams last = filter;
    last.emplace("page", "3");
    // At three a page the rows are 7 6 5, then 4 3 2, then 1 alone on page 3; the link to page 1
    // carries no page parameter.
    const std::string third = searchReply(store, last).body;
    EXPECT_TRUE(has(third, ">1</a>"));
    EXPECT_FALSE(has(third, ">2</a></td>"));
    EXPECT_TRUE(has(third, "<a href=\"" + base + "\">1</a>"));  // page 1 has one address
    EXPECT_TRUE(has(third, "rel=\"prev\""));
    EXPECT_FALSE(has(third, "rel=\"next\""));

    QueryParams beyond = filter;
    beyond.emplace("page", "9");
    // A page past the end still answers 200, with a message instead of rows.
    BrowseReply empty = searchReply(store, beyond);
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(has(empty.body, "No results on this page."));

    // Score bounds include their ends, so 300, 400 and 500 match.
    const std::string scored = searchReply(store, params({{"min_score", "300"}, {"max_score", "500"}})).body;
    EXPECT_TRUE(has(scored, "3 results,"));
}

TEST(BrowseTest, ProfilePagesArePaged) {
    FakeResultStore store;
    // Five results come under the profile ann and one has none; at two a page ann's pages hold 5
    // 4, 3 2 and 1.
    for (int i = 0; i < 5; ++i) store.add(summary(Sample()), 1700000000 + i, "ann");
    store.add(summary(Sample()));
    const std::string page = profileReply(store, params({{"name", "ann"}, {"per_page", "2"}, {"page", "2"}})).body;
    EXPECT_TRUE(has(page, "5 results, newest first; page 2 of 3."));
    EXPECT_TRUE(has(page, "href=\"/zephyrant2/profile?name=ann&amp;per_page=2&amp;page=3\""));
    EXPECT_TRUE(has(page, "href=\"/zephyrant2/profile?name=ann&amp;per_page=2\""));
    EXPECT_EQ(profileReply(store, params({{"name", "bob"}})).status, 404);

    // The same rows as data, linked from the page.
    EXPECT_TRUE(has(page, "href=\"/api/profile.csv?name=ann&amp;page=2&amp;per_page=2\""));
    const BrowseReply csv = apiProfileCsvReply(store, params({{"name", "ann"}}));
    EXPECT_EQ(csv.status, 200);
    // A header plus five rows, each ended by CRLF; without per_page all five fit on one page.
    EXPECT_EQ(occurrences(csv.body, "\r\n"), 1u + 5);
    EXPECT_EQ(apiProfileCsvReply(store, params({{"name", "bob"}})).status, 404);
    EXPECT_EQ(apiProfileReply(store, params({{"name", "ann"}, {"page", "x"}})).status, 400);
    // Page 2 holds ids 3 and 2; newer points at page 1 with no page parameter, and older at page
    // 3.
    const std::string out = python(
        apiProfileReply(store, params({{"name", "ann"}, {"per_page", "2"}, {"page", "2"}})).body,
        "print(data['total'], data['newer'], data['older'], [r['id'] for r in data['results']])");
    if (out == "skip") GTEST_SKIP() << "python3 not installed: JSON not checked by a second parser";
    EXPECT_EQ(out, "5 /api/profile?name=ann&per_page=2 /api/profile?name=ann&per_page=2&page=3 [3, 2]\n");
}

// Each search refusal must carry the same reason in the HTML, JSON and CSV replies.
TEST(BrowseTest, BadParametersAreRefusedWithAReason) {
    FakeResultStore store;
    addSample(store, 1000);
    addSample(store, 2000);
    struct Case {
        QueryParams params;
        const char* reason;
    };
    // page runs from 1 to 1,000,000 and per_page 1001 is refused everywhere; scores are checked
    // for sign, size and order, and text filters for length over 200 and for control characters.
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
    // Compare takes 2 to 8 distinct positive ids separated by single commas.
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
    // A space after a comma is accepted, and an unknown id answers 404 whatever its place in the
    // list.
    EXPECT_EQ(compareReply(store, params({{"ids", "1, 2"}})).status, 200);
    EXPECT_EQ(compareReply(store, params({{"ids", "1,3"}})).status, 404);
    EXPECT_EQ(apiCompareReply(store, params({{"ids", "3,1"}})).status, 404);
    // The HTML and JSON lists stop at 200 a page, while the CSV allows 1000.
    EXPECT_EQ(searchReply(store, params({{"per_page", "201"}})).status, 400);
    EXPECT_EQ(apiSearchReply(store, params({{"per_page", "201"}})).status, 400);
    EXPECT_EQ(apiSearchCsvReply(store, params({{"per_page", "1000"}})).status, 200);
    // Result ids must be plain positive decimals within int range; 2147483648 is one past the
    // largest int.
    for (const char* id : {"abc", "0", "-1", "2147483648", "", "1e3"})
        EXPECT_EQ(apiResultReply(store, id).status, 400) << id;
    EXPECT_EQ(apiResultReply(store, "99").status, 404);
}

// The widths of the coloured bars of the chart (an SVG, or a figure of them) that starts at
// `from` in `html`, in order ("50.0%"); the grey tracks behind them are left out.
std::vector<std::string> barWidths(const std::string& html, size_t from) {
    const size_t end =
        html.find(html.compare(from, 7, "<figure") == 0 ? "</figure>" : "</svg>", from);
    std::vector<std::string> widths;
    for (size_t at = html.find("<rect ", from); at < end; at = html.find("<rect ", at + 1)) {
        const std::string rect = html.substr(at, html.find("/>", at) - at);
        if (has(rect, "#ececec")) continue;
        const size_t w = rect.find("width=\"") + 7;
        widths.push_back(rect.substr(w, rect.find('"', w) - w));
    }
    return widths;
}

TEST(BrowseTest, ComparisonLinesUpRunsWithRatiosToTheFirst) {
    // a, b and c score 1000, 2000 and 500; c has no Memory section and runs Twofish on another
    // processor, and every ratio is taken to a, the first.
    FakeResultStore store;
    const int a = addSample(store, 1000);
    const int b = addSample(store, 2000);
    Sample other;
    other.score = 500;
    other.memorySection = false;
    other.benchmark = "Twofish";
    other.processor = "Other CPU";
    const int c = store.add(summary(other));
    // id and ids together give three results, with id first.
    const BrowseReply r = compareReply(store, params({{"id", std::to_string(a)}, {"ids", std::to_string(b) + "," + std::to_string(c)}}));
    ASSERT_EQ(r.status, 200);
    const std::string& html = r.body;
    EXPECT_TRUE(has(html, "Comparison of 3 results"));
    EXPECT_LT(html.find("Result 1<"), html.find("Result 2<"));
    EXPECT_LT(html.find("Result 2<"), html.find("Result 3<"));
    // Overall, Integer section and the Blowfish 1-thread run: 1000, 2000 (x2.00), 500 (x0.50),
    // each ratio with its direction in a symbol as well as a colour.
    EXPECT_GE(occurrences(html,
                          "2000 <span class=\"r up\">\xE2\x96\xB2 \xC3\x97"
                          "2.00</span>"),
              3u);
    EXPECT_GE(occurrences(html,
                          "500 <span class=\"r down\">\xE2\x96\xBC \xC3\x97"
                          "0.50</span>"),
              2u);
    // The heading also spells out the direction in words.
    EXPECT_TRUE(has(html,
                    "Result 3: 500, \xC3\x97"
                    "0.50 \xE2\x96\xBC worse"));
    EXPECT_TRUE(has(html, "Twofish"));
    EXPECT_GE(occurrences(html, "not run"), 4u);  // Memory in c; Blowfish in c; Twofish in a, b
    EXPECT_TRUE(has(html, "24.5 MB/sec"));
    // Identical system rows collapse into one; a differing value is marked.
    EXPECT_TRUE(has(html,
                    "<p class=\"same\"><b>Same on all:</b> Platform <b>Linux x86-64</b>; "
                    "Operating System <b>Linux 6.1</b>; Logical Processors <b>2</b>.</p>"));
    EXPECT_EQ(occurrences(html, "<th scope=\"row\">"),
              1u + 6 + 4);  // Processor; summary rows; runs
    EXPECT_TRUE(has(html,
                    "<th scope=\"row\">Processor</th><td>Test CPU 3000</td><td>Test CPU 3000</td>"
                    "<td class=\"diff\">Other CPU</td>"));
    EXPECT_TRUE(has(html, "href=\"/api/compare.csv?ids=1,2,3\""));
    // Charts: the summary and one per section with runs, a panel per row, each a linear scale
    // from 0 on which the row's best result fills the width; one bar per result that has the row.
    EXPECT_EQ(occurrences(html, "<figure class=\"chart\">"), 2u);
    EXPECT_EQ(occurrences(html, "<svg class=\"chart grouped\""), 3u + 4);
    const size_t summary = html.find("<figure class=\"chart\">");
    // Each row is scaled to its own best, so scores of 1000, 2000 and 500 give 50%, 100% and 25%;
    // c has no Memory, so that row has only two bars.
    EXPECT_EQ(barWidths(html, summary),
              (std::vector<std::string>{"50.0%", "100.0%", "25.0%",  // score
                                        "50.0%", "100.0%", "25.0%",  // Integer
                                        "50.0%", "100.0%"}));        // Memory
    // The Blowfish 1- and 2-thread rows each give 50% and 100% for a and b, and Twofish's two rows
    // hold only c, at 100%.
    const std::vector<std::string> runs =
        barWidths(html, html.find("<figure class=\"chart\">", summary + 1));
    EXPECT_EQ(runs,
              (std::vector<std::string>{"50.0%", "100.0%", "50.0%", "100.0%", "100.0%", "100.0%"}));
    // The charts are drawn without any script.
    EXPECT_EQ(html.find("<script"), std::string::npos);
}

TEST(BrowseTest, ComparisonOfEightLargeResultsStaysSmall) {
    // Eight results, each with 40 metrics of its own and 3 × 6 × 4 runs; the page must stay under
    // 300 KiB, with one figure for the summary and one per section.
    FakeResultStore store;
    std::vector<int> ids;
    for (int n = 0; n < 8; ++n) {
        DocumentSummary d = summary(Sample());
        for (int m = 0; m < 40; ++m)
            d.metrics.push_back(
                {100 + m, "Metric " + std::to_string(m), std::string(40, 'a' + n), 0});
        d.sections.clear();
        for (int section = 0; section < 3; ++section) {
            SectionSummary s{"Section " + std::to_string(section), section, 1000 + n, 10, {}};
            for (int bench = 0; bench < 6; ++bench) {
                BenchmarkSummary benchmark{"Benchmark " + std::to_string(bench), bench, 2, {}};
                for (int form = 0; form < 4; ++form)
                    benchmark.results.push_back(
                        {1 + form / 2, form % 2 == 1, 1e9, "953.7 MB/sec", 900 + 37 * n, 10});
                s.benchmarks.push_back(benchmark);
            }
            d.sections.push_back(s);
        }
        ids.push_back(store.add(d));
    }
    std::string list;
    for (int id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    const BrowseReply r = compareReply(store, params({{"ids", list}}));
    ASSERT_EQ(r.status, 200);
    // The byte count goes into the test report.
    RecordProperty("html_bytes", static_cast<int>(r.body.size()));
    EXPECT_LT(r.body.size(), 300u * 1024) << "72 benchmark rows, 40 differing metrics, 8 results";
    EXPECT_EQ(occurrences(r.body, "<figure class=\"chart\">"), 4u);
}

TEST(BrowseTest, RankSaysOnlyWhatIsTrue) {
    // The top-percentage form is used up to 50% and rounded up, so 3 of 40, which is 7.5%, reads
    // as top 8%; at 21 of 40 it gives way to a count of the results above.
    const struct {
        long long rank, count;
        const char* text;
    } cases[] = {
        {1, 1, "the only result"},
        {1, 3, "rank 1 of 3, the highest score"},
        {3, 3, "rank 3 of 3, the lowest score"},
        {2, 4, "rank 2 of 4, 1 result scores higher"},
        {3, 5, "rank 3 of 5, 2 results score higher"},
        {2, 40, "rank 2 of 40, in the top 5%"},
        {3, 40, "rank 3 of 40, in the top 8%"},  // 7.5% rounded up: it is within 8%
        {20, 40, "rank 20 of 40, in the top 50%"},
        {21, 40, "rank 21 of 40, 20 results score higher"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rankText(c.rank, c.count), c.text) << c.rank << " of " << c.count;
}

TEST(BrowseTest, ResultPageShowsItsStandingAndComparisons) {
    // Four results on Test CPU 3000 score 500, 1500, 2500 and 1000; the 9000 on Another CPU is
    // left out of the standing, so 1500 ranks 2 of 4.
    FakeResultStore store;
    const int older = addSample(store, 500);
    addSample(store, 9000, "Another CPU");
    const int id = addSample(store, 1500);
    addSample(store, 2500);
    addSample(store, 1000);
    StoredResult stored;
    ASSERT_TRUE(store.findResult(id, &stored));
    const std::string html = standingHtml(store, stored);
    EXPECT_TRUE(has(
        html, "Among results with processor Test CPU 3000: rank 2 of 4, 1 result scores higher."));
    EXPECT_TRUE(has(html, "<svg class=\"chart histogram\""));
    // The histogram highlights one bar, the one holding this result.
    EXPECT_EQ(occurrences(html, "fill=\"#c25a00\""), 1u);
    EXPECT_TRUE(has(html, "\xE2\x96\xBC this result"));
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // The compare link pairs the result with an older one on the same processor, not with id 2 on
    // another, and the hidden id lets the page's form compare against this result.
    EXPECT_TRUE(has(html, "href=\"/compare?ids=" + std::to_string(id) + "," + std::to_string(older) + "\""));
    EXPECT_FALSE(has(html, "ids=" + std::to_string(id) + ",2\""));  // another processor
    EXPECT_TRUE(has(html, "<input type=\"hidden\" name=\"id\" value=\"" + std::to_string(id) + "\">"));

    // The page's charts: one bar per score on one linear scale from 0 to the largest score
    // (2 x 1500 = 3000, plus a twentieth), with the reference machine's 1000 marked on it.
    const std::string page = viewPage(stored, stored.summary, html);
    // The three bars are the overall 1500, Integer 1500 and Memory 750; the five reference lines
    // cover those three and the two Integer runs.
    EXPECT_EQ(occurrences(page, "<svg class=\"chart reference\""), 2u);  // scores, Integer runs
    EXPECT_EQ(barWidths(page, page.find("<svg class=\"chart reference\"")),
              (std::vector<std::string>{"47.6%", "47.6%", "23.8%"}));  // 1500, 1500, 750 of 3150
    EXPECT_EQ(occurrences(page, "<line class=\"ref\" x1=\"31.7%\""),
              5u);  // 1000 of 3150, on each bar
    EXPECT_TRUE(has(page, "href=\"/api/results/" + std::to_string(id) + ".csv\""));
}

TEST(BrowseTest, JsonIsValidAndCarriesTextExactly) {
    FakeResultStore store;
    Sample s;
    // Quote, backslash, control bytes, a closing script tag, a three-byte euro sign and a lone
    // invalid byte, while the comment holds a four-byte character.
    s.processor = std::string("quote\" back\\slash \x01 tab\t nl\n </script> \xE2\x82\xAC bad\xFF");
    s.comment = "\xF0\x9F\x98\x80 2.5 GB/s";
    const int a = store.add(summary(s), 1700000000, "ann");
    const int b = addSample(store, 2000);
    const BrowseReply result = apiResultReply(store, std::to_string(a));
    ASSERT_EQ(result.status, 200);
    EXPECT_EQ(result.contentType, "application/json; charset=utf-8");
    // The body must carry no raw '</script>'; the jsonString test shows how '<' is escaped.
    EXPECT_FALSE(has(result.body, "</script>"));
    EXPECT_FALSE(has(result.body, "\"key\""));
    // Everything comes back exactly except the invalid byte, which is replaced by U+FFFD, EF BF BD
    // in UTF-8.
    const std::string expected = "quote\" back\\slash \x01 tab\t nl\n </script> \xE2\x82\xAC bad\xEF\xBF\xBD";
    // Python joins metric 6, the rate text, profile, score, the rate's repr, the standing count
    // and the units; the rate reads back as a float, and the count is 1, as this is the only
    // result on its processor.
    std::string out = python(
        result.body,
        "m = {x['id']: x['value'] for x in data['metrics']}\n"
        "b = data['sections'][0]['benchmarks'][0]\n"
        "r = b['results'][0]\n"
        "sys.stdout.buffer.write((m[6] + '|' + r['rate_text'] + '|' + data['profile'] + '|' +\n"
        "    str(data['score']) + '|' + repr(r['rate']) + '|' + str(data['standing']['count']) + "
        "'|' +\n"
        "    str(b['units']) + ' ' + b['units_text']).encode())");
    if (out == "skip") GTEST_SKIP() << "python3 not installed: JSON not checked by a second parser";
    EXPECT_EQ(out, expected + "|\xF0\x9F\x98\x80 2.5 GB/s|ann|1000|25690112.0|1|2 B/sec");

    const std::string ids = std::to_string(a) + "," + std::to_string(b);
    // Ratios are taken to the first id, giving [1.0, 2.0], and the Memory section's scores are
    // half the overall: 500 and 1000.
    out = python(apiCompareReply(store, params({{"ids", ids}})).body,
                 "print(data['ids'], data['overall']['ratios'], data['sections'][0]['runs'][1]['ratios'],\n"
                 "      data['sections'][1]['scores'], len(data['results']))");
    EXPECT_EQ(out, "[1, 2] [1.0, 2.0] [1.0, 2.0] [500, 1000] 2\n");
    // Newest first, so the single row is id 2, which was added without a profile, and newer is
    // None on page 1.
    out = python(apiSearchReply(store, params({{"per_page", "1"}, {"min_score", "0"}})).body,
                 "print(data['total'], data['pages'], data['newer'], data['older'], data['results'][0]['id'],\n"
                 "      data['results'][0]['profile'], data['results'][0]['url'])");
    EXPECT_EQ(out, "2 2 None /api/search?min_score=0&per_page=1&page=2 2 None /api/results/2\n");
    // A bad id is answered in JSON with an error text.
    out = python(apiResultReply(store, "x").body, "print(data['error'])");
    EXPECT_TRUE(has(out, "whole number")) << out;
}

TEST(BrowseTest, JsonNumbersAndStrings) {
    // Unlike the export writer, jsonString escapes <, & and >, which keeps '</script>' out of the
    // body, as the previous test checks.
    EXPECT_EQ(jsonString("a\"b\\c\n\x1f<&>"), "\"a\\\"b\\\\c\\n\\u001f\\u003c\\u0026\\u003e\"");
    // An overlong pair gives two replacements, an encoded surrogate three and a cut-short sequence
    // two.
    EXPECT_EQ(jsonString("\xC0\xAF|\xED\xA0\x80|\xE2\x82"), "\"\\ufffd\\ufffd|\\ufffd\\ufffd\\ufffd|\\ufffd\\ufffd\"");
    EXPECT_EQ(jsonNumber(0.1), "0.1");
    // Whole values keep their .0 here, unlike the export writer's 2.
    EXPECT_EQ(jsonNumber(25690112.0), "25690112.0");
    EXPECT_EQ(jsonNumber(1e300), "1e+300");
    // Each value, down to the smallest negative subnormal and up to the largest double, must read
    // back exactly.
    for (double value : {1.0 / 3, 2.0 / 3 * 1e-300, 1.7976931348623157e308, -4.9e-324})
        EXPECT_EQ(std::strtod(jsonNumber(value).c_str(), nullptr), value) << jsonNumber(value);
    // NaN and infinity have no JSON form and become null.
    EXPECT_EQ(jsonNumber(0.0 / 0.0), "null");
    EXPECT_EQ(jsonNumber(1e300 * 1e300), "null");
}

// A field holding commas, quotes or a line break is quoted with its quotes doubled, and a leading
// = or - gets an apostrophe, the profile name included; the timestamp is written as ISO 8601 in
// UTC.
TEST(BrowseTest, CsvQuotesAndDefusesFormulas) {
    FakeResultStore store;
    Sample s;
    s.processor = "=HYPERLINK(\"x\"), \"CPU\"\nline";
    store.add(summary(s), 1700000000, "-ann");
    const BrowseReply r = apiSearchCsvReply(store, {});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.attachmentName, "zephyrant-results.csv");
    EXPECT_EQ(r.body,
              "id,created,score,version,processor,platform,os,profile\r\n"
              "1,2023-11-14T22:13:20Z,1000,Zephyrant 2.1.13,\"'=HYPERLINK(\"\"x\"\"), "
              "\"\"CPU\"\"\nline\","
              "Linux x86-64,Linux 6.1,'-ann\r\n");
}

TEST(BrowseTest, BenchmarkCsvHasOneLinePerResultAndInstance) {
    FakeResultStore store;
    Sample s;
    // A leading @ gets the same apostrophe.
    s.processor = "@CPU, \"fast\"";
    const int a = store.add(summary(s), 1700000000);
    const int b = addSample(store, 2000);
    const BrowseReply one = apiResultCsvReply(store, std::to_string(a));
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.attachmentName, "zephyrant-result-1.csv");
    const std::string header =
        "result,created,processor,section,benchmark,threads,form,rate,units,rate_text,score\r\n";
    // Each row holds the numeric rate with its .0 and the units text, beside the display text.
    EXPECT_EQ(one.body,
              header +
                  "1,2023-11-14T22:13:20Z,\"'@CPU, "
                  "\"\"fast\"\"\",Integer,Blowfish,1,scalar,25690112.0,B/sec,24.5 MB/sec,1000\r\n"
                  "1,2023-11-14T22:13:20Z,\"'@CPU, "
                  "\"\"fast\"\"\",Integer,Blowfish,2,vector,51380224.0,B/sec,49 MB/sec,2000\r\n");
    const BrowseReply both =
        apiCompareCsvReply(store, params({{"ids", std::to_string(b) + "," + std::to_string(a)}}));
    ASSERT_EQ(both.status, 200);
    EXPECT_EQ(both.body.rfind(header + "2,", 0), 0u);
    EXPECT_EQ(occurrences(both.body, "\r\n"), 5u);
    // The per-result CSV answers 400 for a bad id and 404 for an unknown one.
    EXPECT_EQ(apiResultCsvReply(store, "x").status, 400);
    EXPECT_EQ(apiResultCsvReply(store, "9").status, 404);
    EXPECT_EQ(apiCompareCsvReply(store, params({{"ids", "1"}})).status, 400);
}

// Leading blanks and control characters do not hide a formula from the guard.
TEST(BrowseTest, CsvDefusesFormulasBehindBlanksAndControlCharacters) {
    // Blanks and control characters at the front are looked past, and a leading tab is defused
    // even with no formula after it; a \r or \n also forces quoting, while a formula sign after
    // other text is left alone.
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
class BrowseServerTest : public testkit::EngineTest {};

TEST_P(BrowseServerTest, RoutesPagesAndApi) {
    // One server per engine under test; it must come up before any request is sent.
    testkit::LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    const std::string document = testkit::sampleDocument();
    // Submits the same sample document twice with its hash, so ids 1 and 2 exist with equal
    // scores.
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
    // Each case gives a path, a status, a content type prefix and a text the body must hold; JSON
    // routes answer errors as JSON and CSV routes as plain text, and with equal scores the first
    // copy still reads rank 1 of 2.
    const Case cases[] = {
        {"/", 200, "text/html", "name=\"viewport\""},
        {"/search?page=1", 200, "text/html", "2 results"},
        {"/zephyrant2/view?id=1", 200, "text/html", "name=\"viewport\""},
        {"/zephyrant2/view?id=1", 200, "text/html", "rank 1 of 2, the highest score"},
        {"/?processor=TEST%20processor&min_score=1234&max_score=1234", 200, "text/html",
         "2 results"},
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
        {"/api/results/2.csv", 200, "text/csv", ",Integer,Blowfish,1,scalar,"},
        {"/api/results/x.csv", 400, "text/plain", "whole number"},
        {"/api/compare.csv?ids=2,1", 200, "text/csv", "\r\n2,"},
        {"/api/profile?name=nobody", 404, "application/json", "no profile"},
        {"/api/profile.csv?name=nobody", 404, "text/plain", "no profile"},
        {"/compare?ids=1,2", 200, "text/html", "href=\"/api/compare?ids=1,2\""},
        {"/zephyrant2/view?id=1", 200, "text/html", "href=\"/api/results/1.csv\""},
    };
    for (const Case& c : cases) {
        auto res = client.Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        // Only the start of Content-Type is compared, which leaves room for a charset.
        EXPECT_EQ(res->get_header_value("Content-Type").rfind(c.type, 0), 0u) << c.path;
        EXPECT_TRUE(has(res->body, c.text)) << c.path << ": " << res->body.substr(res->body.find("<h1>"), 300);
    }
    auto csv = client.Get("/api/search.csv");
    ASSERT_TRUE(csv);
    // The CSV is served as a download under a fixed file name.
    EXPECT_EQ(csv->get_header_value("Content-Disposition"), "attachment; filename=\"zephyrant-results.csv\"");
}

ZEPHYRANT_ON_EVERY_ENGINE(BrowseServerTest);

}  // namespace
}  // namespace zephyrant
