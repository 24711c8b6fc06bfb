// The result store on each engine: content round trip, search against a plain filter over the
// same data, processor standing, claims, reopening, and migration of the single-table layout.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <thread>

#include "server/store/result_store.h"
#include "tests/support/engine_test.h"
#include "tests/support/loopback.h"
#include "tests/support/sample_document.h"

namespace zephyrant {
namespace {

using testkit::StoreEngine;

// One result to seed: the three metric texts and the version that searches filter on, its score,
// and the profile that claims it. An empty profile leaves the result unclaimed.
struct Seed {
    const char* processor;
    const char* platform;
    const char* os;
    const char* version;
    int score;
    const char* profile;
};

// Newest last. Texts with LIKE's wildcards and escape, and non-ASCII letters.
const Seed kSeeds[] = {
    {"Intel Core i7-8700", "Linux x86-64", "Debian 12", "Zephyrant 2.1.13", 1500, ""},
    {"AMD Ryzen 5 3600", "Linux x86-64", "Ubuntu 22.04", "Zephyrant 2.1.13", 1800, "alice"},
    {"intel core i5", "Windows x86-64", "Windows 11", "Zephyrant 2.1.12", 900, ""},
    {"Grad 50% off_chip\\x", "Linux ARM64", "Debian 12", "Zephyrant 2.0", 300, "bob"},
    {"Grad 50 offxchip", "Linux ARM64", "Debian 12", "Zephyrant 2.0", 400, ""},
    {"\xc3\x9cn\xc3\xaf" "code CPU", "Linux x86-64", "\xc3\x89OS", "Zephyrant 2.1.13", 1000, "alice"},
    {"AMD Ryzen 5 3600", "Linux x86-64", "Ubuntu 22.04", "Zephyrant 2.1.13", 2000, ""},
    {"AMD Ryzen 5 3600", "Linux x86-64", "Debian 12", "Zephyrant 2.1.13", 1800, ""},
    {"AMD Ryzen 5 3600", "Linux x86-64", "Debian 12", "Zephyrant 2.1.13", 1200, ""},
};

// Builds a summary with a fixed checksum and elapsed time and no sections. The processor, platform
// and OS go in as metrics 1, 3 and 6, the only route these texts take into the store, so the
// searches below find seeds through them.
DocumentSummary summaryOf(const Seed& seed) {
    DocumentSummary summary;
    summary.version = seed.version;
    summary.checksum = "0123456789abcdef0123456789abcdef";
    summary.score = seed.score;
    summary.elapsed = 61.25;
    summary.metrics = {{1, "Platform", seed.platform, 0},
                       {3, "Operating System", seed.os, 0},
                       {6, "Processor", seed.processor, 0}};
    return summary;
}

// The full shape of a document's content, with values the engines could mangle.
DocumentSummary richSummary() {
    // Starts from the first seed so the metric texts stay, then adds values that are hard to store
    // exactly.
    DocumentSummary summary = summaryOf(kSeeds[0]);
    // NaN never equals itself, so comparisons go through sameReal; this checks that a NaN elapsed
    // time comes back as NaN.
    summary.elapsed = std::nan("");
    // The largest unsigned 64-bit value does not fit a signed 64-bit integer, so this checks that
    // the full unsigned range survives; the next metric has an empty value text.
    summary.metrics.push_back({8, "Logical Processors", "12", ULLONG_MAX});
    summary.metrics.push_back({23, "Display", "", 0});
    SectionSummary integer{"Integer", 1, 1180, 11, {}};
    // One result with a fractional rate and a comment, one with simd set, a rate of one third, an
    // empty comment and a score of -1; exact equality later means none may be rounded.
    integer.benchmarks.push_back({"Blowfish", 101, 2, {{1, false, 25690112.125, "24.5 MB/sec", 1180, 11},
                                                      {12, true, 1.0 / 3.0, "", -1, 0}}});
    integer.benchmarks.push_back({"SHA1", 102, 3, {{1, false, std::nan(""), "n/a", 0, 0}}});
    SectionSummary memory{"Memory", 3, 870, 9, {}};
    // Memory has no benchmarks and Empty has zero score and percent, so empty lists must come back
    // empty rather than dropped, and section order must hold.
    summary.sections = {integer, memory, SectionSummary{"Empty", 4, 0, 0, {}}};
    return summary;
}

// Exact equality with no tolerance, so a rate like 1.0/3.0 must come back unrounded; two NaNs
// count as equal because NaN == NaN is false.
bool sameReal(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Compares every field in order, down to each benchmark result. Size checks use ASSERT so indexing
// never runs past the shorter list; a failed ASSERT returns only from this helper.
void expectSameContent(const DocumentSummary& a, const DocumentSummary& b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.checksum, b.checksum);
    EXPECT_EQ(a.score, b.score);
    EXPECT_TRUE(sameReal(a.elapsed, b.elapsed)) << a.elapsed << " " << b.elapsed;
    ASSERT_EQ(a.metrics.size(), b.metrics.size());
    for (size_t m = 0; m < a.metrics.size(); ++m) {
        EXPECT_EQ(a.metrics[m].id, b.metrics[m].id);
        EXPECT_EQ(a.metrics[m].name, b.metrics[m].name);
        EXPECT_EQ(a.metrics[m].value, b.metrics[m].value);
        EXPECT_EQ(a.metrics[m].ivalue, b.metrics[m].ivalue);
    }
    ASSERT_EQ(a.sections.size(), b.sections.size());
    for (size_t s = 0; s < a.sections.size(); ++s) {
        const SectionSummary &x = a.sections[s], &y = b.sections[s];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.score, y.score);
        EXPECT_EQ(x.percent, y.percent);
        ASSERT_EQ(x.benchmarks.size(), y.benchmarks.size());
        for (size_t k = 0; k < x.benchmarks.size(); ++k) {
            const BenchmarkSummary &p = x.benchmarks[k], &q = y.benchmarks[k];
            EXPECT_EQ(p.name, q.name);
            EXPECT_EQ(p.id, q.id);
            EXPECT_EQ(p.units, q.units);
            ASSERT_EQ(p.results.size(), q.results.size());
            for (size_t r = 0; r < p.results.size(); ++r) {
                EXPECT_EQ(p.results[r].threads, q.results[r].threads);
                EXPECT_EQ(p.results[r].simd, q.results[r].simd);
                EXPECT_TRUE(sameReal(p.results[r].rate, q.results[r].rate)) << p.results[r].rate;
                EXPECT_EQ(p.results[r].comment, q.results[r].comment);
                EXPECT_EQ(p.results[r].score, q.results[r].score);
                EXPECT_EQ(p.results[r].percent, q.results[r].percent);
            }
        }
    }
}

// Parameterized by engine through GetParam. Each run opens a store at a fresh location in its own
// temporary directory and keeps the location, so tests can close the store and open it again.
class ResultStoreTest : public testkit::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // When the base SetUp skipped this engine, return before opening anything; store stays
        // null.
        if (IsSkipped()) return;
        initSecrets();
        initDocumentReader();
        std::string error;
        ASSERT_TRUE(testkit::freshStoreLocation(GetParam(), dir.path, &location, &error)) << error;
        store = openResultStore(location, &error);
        ASSERT_TRUE(store) << error;
    }
    // Adds the seeds (claiming those with a profile); ids[i] is seed i's number.
    void seed() {
        // Every seed uses claim key 77, and ids is filled in seed order, so ids[i] belongs to
        // kSeeds[i]; the reference filter below depends on that.
        for (const Seed& s : kSeeds) {
            int id = 0;
            std::string error;
            ASSERT_TRUE(store->addResult("<zephyrant/>", summaryOf(s), 77, &id, &error)) << error;
            ids.push_back(id);
            // An empty profile's first character is the terminating NUL, so only seeds naming a
            // profile are claimed.
            if (*s.profile) {
                ASSERT_EQ(claimAs(id, s.profile), ClaimOutcome::kClaimed);
            }
        }
    }
    // For a profile the store already has, passes its stored hash and no new one. Otherwise passes
    // no hash and "hash-" plus the name as the new hash. So alice's first claim creates her
    // profile and her second finds it.
    ClaimOutcome claimAs(int id, const std::string& profile) {
        std::string hash;
        const bool known = store->findProfileHash(profile, &hash);
        return store->claim(id, 77, profile, known ? hash : "", known ? "" : "hash-" + profile);
    }

    testkit::TempDir dir;
    std::string location;
    std::unique_ptr<ResultStore> store;
    std::vector<int> ids;
};

TEST_P(ResultStoreTest, ContentAndDocumentComeBackAsStored) {
    // The explicit length keeps the embedded NUL and the high bytes, where a C-string constructor
    // would stop; 11 + 2 + 1 + 5 + 12 = 31 bytes ends the document at its closing tag.
    const std::string document("<zephyrant>\xe9\xff\0bytes</zephyrant>\n", 31);
    const DocumentSummary summary = richSummary();
    int first = 0, second = 0;
    std::string error;
    ASSERT_TRUE(store->addResult(document, summary, 4242, &first, &error)) << error;
    // A second insert with another key shows that ids grow with insertion order.
    ASSERT_TRUE(store->addResult("<zephyrant/>", summaryOf(kSeeds[1]), 7, &second, &error));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);

    StoredResult stored;
    ASSERT_TRUE(store->findResult(first, &stored));
    EXPECT_EQ(stored.id, first);
    EXPECT_EQ(stored.key, 4242);
    EXPECT_EQ(stored.profile, "");
    // created is in Unix seconds from the store's clock, so a minute either way of the test's own
    // time is allowed.
    EXPECT_LE(std::abs(stored.created - static_cast<long long>(std::time(nullptr))), 60);
    expectSameContent(stored.summary, summary);
    std::string bytes;
    ASSERT_TRUE(store->findDocument(first, &bytes));
    EXPECT_EQ(bytes, document);
    int key = 0;
    // Preset to a non-empty value so the check below shows findClaimInfo wrote an empty profile
    // rather than leaving the string untouched.
    std::string profile = "?";
    ASSERT_TRUE(store->findClaimInfo(first, &key, &profile));
    EXPECT_EQ(key, 4242);
    EXPECT_EQ(profile, "");
    EXPECT_EQ(store->resultCount(), 2);
    // Zero, a negative id, the id just past the newest and INT_MAX must all be misses for every
    // lookup.
    for (int missing : {0, -1, second + 1, INT_MAX}) {
        EXPECT_FALSE(store->findResult(missing, &stored)) << missing;
        EXPECT_FALSE(store->findDocument(missing, &bytes)) << missing;
        EXPECT_FALSE(store->findClaimInfo(missing, &key, &profile)) << missing;
    }

    // Everything acknowledged is there for the next server.
    store.reset();
    std::string reopenError;
    store = openResultStore(location, &reopenError);
    ASSERT_TRUE(store) << reopenError;
    ASSERT_TRUE(store->findResult(first, &stored));
    expectSameContent(stored.summary, summary);
    EXPECT_EQ(store->resultCount(), 2);
}

// The reference: the same filter applied to the seeds in plain C++ (ASCII case folding).
std::string lowerAscii(std::string text) {
    // Folds only A to Z, so the bytes of non-ASCII letters are compared as they are; the non-ASCII
    // case below expects the same of the store.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An empty part matches any text, since find of an empty string returns 0; this is how unset
// filter fields match everything.
bool contains(const std::string& text, const std::string& part) {
    return lowerAscii(text).find(lowerAscii(part)) != std::string::npos;
}

// An empty profile matches any seed and a set one only the identical text; a negative bound means
// no bound, and both bounds are inclusive.
bool matches(const Seed& s, const ResultFilter& f) {
    return contains(s.processor, f.processor) && contains(s.platform, f.platform) &&
           contains(s.os, f.os) && contains(s.version, f.version) &&
           (f.profile.empty() || f.profile == s.profile) &&
           (f.minScore < 0 || s.score >= f.minScore) && (f.maxScore < 0 || s.score <= f.maxScore);
}

// Every parameter after the processor defaults to matching anything, so each case names only the
// fields it sets.
ResultFilter filter(const char* processor, const char* platform = "", const char* os = "",
                    const char* version = "", const char* profile = "", int minScore = -1,
                    int maxScore = -1) {
    return {processor, platform, os, version, profile, minScore, maxScore};
}

TEST_P(ResultStoreTest, SearchMatchesAPlainFilterNewestFirst) {
    seed();
    struct Case {
        ResultFilter filter;
        size_t expected;  // matches, stated so that the reference is checked too
    };
    // Counts traced through the seeds: "INTEL" finds seeds 0 and 2 by case folding. "2.1.1" lies
    // inside every 2.1.12 and 2.1.13 version, 7 seeds. Minimum 1500 keeps 1500, 1800, 2000, 1800.
    // Maximum 900 keeps 900, 300, 400. 900 to 1500 keeps 1500, 900, 1000, 1200. amd from 1900
    // keeps only 2000.
    const Case cases[] = {
        {filter(""), 9},
        {filter("INTEL"), 2},
        {filter("50%"), 1},                // % is a character, not a wildcard
        {filter("off_chip"), 1},           // so is _
        {filter("\\"), 1},
        {filter("\xc3\x9cn\xc3\xaf"), 1},  // non-ASCII letters match exactly
        {filter("ryzen", "", "debian"), 2},
        {filter("", "arm"), 2},
        {filter("", "", "", "2.1.1"), 7},
        {filter("", "", "", "", "alice"), 2},
        {filter("", "", "", "", "ALICE"), 0},  // profiles are exact
        {filter("", "", "", "", "", 1500), 4},
        {filter("", "", "", "", "", -1, 900), 3},
        {filter("", "", "", "", "", 900, 1500), 4},  // inclusive at both ends
        {filter("amd", "", "", "", "", 1900, 2000), 1},
        {filter("nothing like it"), 0},
        {filter("ryzen", "", "ubuntu"), 2},
        {filter("", "", "plan9", "2.1"), 0},
        {filter("nothing like it", "arm", "", "", "", 1500), 0},
        {filter("'; DROP TABLE results; --"), 0},
    };
    for (const Case& c : cases) {
        // The name joins every field, so a failure shows which case it came from.
        const std::string name = c.filter.processor + "|" + c.filter.platform + "|" + c.filter.os +
                                 "|" + c.filter.version + "|" + c.filter.profile + "|" +
                                 std::to_string(c.filter.minScore) + "|" +
                                 std::to_string(c.filter.maxScore);
        std::vector<int> expected;
        // Walks the seeds from last to first (i-- > 0 visits 8 down to 0), so expected lists ids
        // newest first, the order search must return.
        for (size_t i = sizeof kSeeds / sizeof kSeeds[0]; i-- > 0;)
            if (matches(kSeeds[i], c.filter)) expected.push_back(ids[i]);
        EXPECT_EQ(expected.size(), c.expected) << name;
        ResultPage page;
        std::string error;
        // Offset 0 and a limit of 1000, the largest the store accepts (1001 is refused in the next
        // test), so every match fits on one page.
        ASSERT_TRUE(store->search(c.filter, 0, 1000, &page, &error)) << name << ": " << error;
        std::vector<int> got;
        for (const ResultListing& item : page.results) got.push_back(item.id);
        EXPECT_EQ(got, expected) << name;
        EXPECT_EQ(page.total, static_cast<long long>(expected.size())) << name;
    }
    EXPECT_EQ(store->resultCount(), 9);
}

TEST_P(ResultStoreTest, SearchPagesAndListsTheFields) {
    seed();
    ResultPage page;
    std::string error;
    // Newest first, offset 2 skips ids[8] and ids[7], so the page holds ids[6], ids[5] and ids[4].
    ASSERT_TRUE(store->search(ResultFilter(), 2, 3, &page, &error)) << error;
    EXPECT_EQ(page.total, 9);
    ASSERT_EQ(page.results.size(), 3u);
    EXPECT_EQ(page.results[0].id, ids[6]);
    EXPECT_EQ(page.results[2].id, ids[4]);
    const ResultListing& unicode = page.results[1];
    EXPECT_EQ(unicode.id, ids[5]);
    EXPECT_EQ(unicode.score, 1000);
    EXPECT_EQ(unicode.version, "Zephyrant 2.1.13");
    EXPECT_EQ(unicode.processor, kSeeds[5].processor);
    EXPECT_EQ(unicode.platform, "Linux x86-64");
    EXPECT_EQ(unicode.os, kSeeds[5].os);
    EXPECT_EQ(unicode.profile, "alice");
    EXPECT_GT(unicode.created, 0);
    // An offset at the end gives an empty page, but total still counts all 9.
    ASSERT_TRUE(store->search(ResultFilter(), 9, 5, &page, &error));
    EXPECT_TRUE(page.results.empty());
    EXPECT_EQ(page.total, 9);
    // A limit of 0, a limit over 1000 and a negative offset are each refused.
    EXPECT_FALSE(store->search(ResultFilter(), 0, 0, &page, &error));
    EXPECT_FALSE(store->search(ResultFilter(), 0, 1001, &page, &error));
    EXPECT_FALSE(store->search(ResultFilter(), -1, 10, &page, &error));
}

// Pages by key, both ways, for filters on each of the two plans a processor search can take
// (pages of 2 make a search matching 3 or more of the 9 results walk the ids instead of the
// index): every match once, in order, and `more` true exactly until the last page.
TEST_P(ResultStoreTest, KeysetPagesWalkEveryMatchOnceBothWays) {
    seed();
    // Pages of two: fields matching three or more results are walked (or read in order through
    // the index of a field with one matching value), rarer ones read through their index, and in
    // a mix the rarest field leads.
    const ResultFilter filters[] = {
        filter(""), filter("ryzen"), filter("INTEL"), filter("ryzen", "", "debian"),
        filter("", "", "", "", "alice"), filter("nothing like it"), filter("", "arm"),
        filter("", "", "ubuntu"), filter("", "", "", "2.0"), filter("ryzen", "", "ubuntu"),
        filter("", "x86", "debian", "2.1"), filter("", "x86"), filter("", "", "DEBIAN 12"),
        filter("", "", "plan9"), filter("intel", "", "", "2.1", "", 1000)};
    for (const ResultFilter& base : filters) {
        std::vector<int> expected;  // newest first
        for (size_t i = sizeof kSeeds / sizeof kSeeds[0]; i-- > 0;)
            if (matches(kSeeds[i], base)) expected.push_back(ids[i]);
        std::vector<int> older, newer;
        ResultFilter f = base;
        // Walks toward older results: each page holds at most two, and the next page starts below
        // the last id shown. Nine results need at most five turns.
        for (int turn = 0; turn < 10; ++turn) {
            ResultPage page;
            ASSERT_TRUE(store->search(f, 0, 2, &page, nullptr)) << base.processor;
            EXPECT_EQ(page.total, static_cast<long long>(expected.size()));
            EXPECT_TRUE(page.totalExact);
            for (const ResultListing& item : page.results) older.push_back(item.id);
            // more must be true exactly while unseen matches remain; four matches, for example,
            // give a full second page with more false.
            EXPECT_EQ(page.more, older.size() < expected.size()) << base.processor;
            if (!page.more) break;
            f.olderThan = page.results.back().id;
        }
        EXPECT_EQ(older, expected) << base.processor;
        // Back from the oldest match: every newer one (0 would be no bound, so the oldest stays).
        if (!expected.empty()) expected.pop_back();
        f = base;
        f.newerThan = older.empty() ? 0 : older.back();
        for (int turn = 0; turn < 10 && !expected.empty(); ++turn) {
            ResultPage page;
            ASSERT_TRUE(store->search(f, 0, 2, &page, nullptr)) << base.processor;
            // Each page still lists newest first; pages come oldest first.
            for (auto it = page.results.rbegin(); it != page.results.rend(); ++it)
                newer.insert(newer.begin(), it->id);
            EXPECT_EQ(page.more, newer.size() < expected.size()) << base.processor;
            if (!page.more) break;
            // The page's front is its newest id, so the next page starts just above it.
            f.newerThan = page.results.front().id;
        }
        EXPECT_EQ(newer, expected) << base.processor;
    }
}

TEST_P(ResultStoreTest, ExactProcessorMatchesTheWholeTextOnly) {
    seed();
    // The four AMD seeds are ids[1], ids[6], ids[7] and ids[8]; the newest comes first.
    ResultFilter exact = filter("AMD Ryzen 5 3600");
    exact.processorExact = true;
    ResultPage page;
    ASSERT_TRUE(store->search(exact, 0, 10, &page, nullptr));
    EXPECT_EQ(page.total, 4);
    ASSERT_EQ(page.results.size(), 4u);
    EXPECT_EQ(page.results[0].id, ids[8]);
    // Older than ids[7] with a limit of 1 gives ids[6], and more stays true because ids[1] is
    // older still.
    exact.olderThan = ids[7];
    ASSERT_TRUE(store->search(exact, 0, 1, &page, nullptr));
    ASSERT_EQ(page.results.size(), 1u);
    EXPECT_EQ(page.results[0].id, ids[6]);
    EXPECT_TRUE(page.more);
    // A different case, or only part of the name, matches nothing when the match is exact.
    for (const char* text : {"amd ryzen 5 3600", "Ryzen 5"}) {
        exact = filter(text);
        exact.processorExact = true;
        ASSERT_TRUE(store->search(exact, 0, 10, &page, nullptr));
        EXPECT_EQ(page.total, 0) << text;
        EXPECT_TRUE(page.results.empty()) << text;
    }
}

TEST_P(ResultStoreTest, ProcessorStandingCountsOnlyTheSameProcessor) {
    seed();  // "AMD Ryzen 5 3600": 1800, 2000, 1800, 1200
    ProcessorStanding standing;
    // Scores 1800, 2000, 1800, 1200: only 2000 is higher, so this 1800 ranks 2. Four buckets of
    // (2000 - 1200) / 4 = 200 put 1200 in bucket 0, and both 1800s with 2000 in bucket 3.
    ASSERT_TRUE(store->processorStanding(ids[7], 4, &standing));
    EXPECT_EQ(standing.rank, 2);  // ties share the better rank
    EXPECT_EQ(standing.count, 4);
    EXPECT_EQ(standing.minScore, 1200);
    EXPECT_EQ(standing.maxScore, 2000);
    // Buckets of width 200 from 1200: 1200 | - | 1800 1800 | 2000 (the top score in the last).
    EXPECT_EQ(standing.histogram, (std::vector<long long>{1, 0, 0, 3}));
    EXPECT_EQ(standing.resultBin, 3);
    // Three buckets of about 267 from 1200 put 1200 alone in bucket 0 and the rest in bucket 2;
    // three scores are higher, so the rank is 4.
    ASSERT_TRUE(store->processorStanding(ids[8], 3, &standing));
    EXPECT_EQ(standing.rank, 4);
    EXPECT_EQ(standing.histogram, (std::vector<long long>{1, 0, 3}));
    EXPECT_EQ(standing.resultBin, 0);
    // min and max are both 1500 here, so the range has no width and the single score lands in
    // bucket 0.
    ASSERT_TRUE(store->processorStanding(ids[0], 5, &standing));  // alone: case matters here
    EXPECT_EQ(standing.rank, 1);
    EXPECT_EQ(standing.count, 1);
    EXPECT_EQ(standing.histogram, (std::vector<long long>{1, 0, 0, 0, 0}));
    EXPECT_EQ(standing.resultBin, 0);
    // An unknown id or zero buckets gives false.
    EXPECT_FALSE(store->processorStanding(ids.back() + 1, 5, &standing));
    EXPECT_FALSE(store->processorStanding(ids[0], 0, &standing));
}

TEST_P(ResultStoreTest, ClaimOutcomes) {
    seed();
    // ids[0] was seeded without a profile, so it is still free to claim.
    const int free = ids[0];
    std::string hash;
    // Each refusal checks one condition: key 78 is not 77, the id past the newest is unknown, and
    // ids[1] already belongs to alice.
    EXPECT_EQ(store->claim(free, 78, "carol", "", "h"), ClaimOutcome::kWrongKey);
    EXPECT_EQ(store->claim(ids.back() + 1, 77, "carol", "", "h"), ClaimOutcome::kUnknownResult);
    EXPECT_EQ(store->claim(ids[1], 77, "carol", "", "h"), ClaimOutcome::kAlreadyClaimed);
    // alice exists, so offering her as new (no known hash) is refused. So are a hash that is not
    // hers and a known hash for dave, who does not exist.
    EXPECT_EQ(store->claim(free, 77, "alice", "", "h"), ClaimOutcome::kProfileChanged);
    EXPECT_EQ(store->claim(free, 77, "alice", "stale", ""), ClaimOutcome::kProfileChanged);
    EXPECT_EQ(store->claim(free, 77, "dave", "known", ""), ClaimOutcome::kProfileChanged);
    EXPECT_FALSE(store->findProfileHash("carol", &hash));  // nothing half done
    ASSERT_TRUE(store->findProfileHash("alice", &hash));
    EXPECT_EQ(hash, "hash-alice");
    // With alice's stored hash the claim succeeds, giving her ids[0], ids[1] and ids[5], three
    // results.
    EXPECT_EQ(store->claim(free, 77, "alice", hash, ""), ClaimOutcome::kClaimed);
    int key = 0;
    std::string profile;
    ASSERT_TRUE(store->findClaimInfo(free, &key, &profile));
    EXPECT_EQ(profile, "alice");
    ResultPage page;
    ASSERT_TRUE(store->search(filter("", "", "", "", "alice"), 0, 10, &page, nullptr));
    EXPECT_EQ(page.total, 3);
}

// The limits' shared windows: counts add up across two stores on one database (two servers)
// counting at once, a window ends on time, and counts outlive the store that made them.
TEST_P(ResultStoreTest, AttemptWindowsAreSharedAndOutliveTheServer) {
    const long long t = 1700000000;
    std::string error;
    std::unique_ptr<ResultStore> other = openResultStore(location, &error);
    ASSERT_TRUE(other) << error;
    std::vector<std::thread> threads;
    // Four threads, two per store on the same database, each add 1 to "shared" 25 times at once,
    // so the window must hold 100 after all joins.
    for (ResultStore* each : {store.get(), other.get(), store.get(), other.get()})
        threads.emplace_back([each, now = t] {
            std::vector<long long> totals;
            for (int i = 0; i < 25; ++i)
                EXPECT_TRUE(each->countAttempts({"shared"}, 1, 60, now, &totals));
        });
    for (std::thread& thread : threads) thread.join();
    std::vector<long long> totals;
    // Totals come back in the order the names were given; a cost of 5 opens both windows at t +
    // 10.
    ASSERT_TRUE(store->countAttempts({"bytes", "more"}, 5, 60, t + 10, &totals));
    EXPECT_EQ(totals, (std::vector<long long>{5, 5}));
    // Adding 7 brings "bytes" and "more" to 12 and "shared" to 100 + 7 = 107.
    ASSERT_TRUE(other->countAttempts({"more", "bytes", "shared"}, 7, 60, t + 20, &totals));
    EXPECT_EQ(totals, (std::vector<long long>{12, 12, 107}));
    // A name given twice in one call is refused.
    EXPECT_FALSE(store->countAttempts({"twice", "twice"}, 1, 60, t, &totals));
    std::vector<long long> counts;
    // attemptCounts reads without adding. An unknown name reads 0, and at t + 59 every window is
    // still open.
    ASSERT_TRUE(other->attemptCounts({"shared", "bytes", "none"}, t + 59, &counts));
    EXPECT_EQ(counts, (std::vector<long long>{107, 12, 0}));

    // "shared" opened at t ends at t + 60; "bytes" opened at t + 10 still runs.
    store.reset();
    other.reset();
    // Both stores were closed first, so the counts below can only come from the database.
    store = openResultStore(location, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->attemptCounts({"shared", "bytes"}, t + 60, &counts));
    EXPECT_EQ(counts, (std::vector<long long>{0, 12}));
    // Counting at t + 60 opens a new window for "shared" that runs until t + 120.
    ASSERT_TRUE(store->countAttempts({"shared"}, 1, 60, t + 60, &totals));
    EXPECT_EQ(totals, std::vector<long long>{1});  // a new window, not 108
    // At t + 119 the new "shared" window is still open, while "bytes" ended at t + 70.
    ASSERT_TRUE(store->attemptCounts({"shared", "bytes"}, t + 119, &counts));
    EXPECT_EQ(counts, (std::vector<long long>{1, 0}));
    // An empty list and a list of five names are both refused.
    EXPECT_FALSE(store->attemptCounts({}, t, &counts));
    EXPECT_FALSE(store->attemptCounts({"a", "b", "c", "d", "e"}, t, &counts));
}

// Ended windows are deleted as counting goes on: the table does not grow with every name.
TEST(AttemptWindowTest, EndedWindowsAreDeleted) {
    testkit::TempDir dir;
    const std::string path = dir.path + "/results.db";
    std::string error;
    std::unique_ptr<ResultStore> store = openResultStore(path, &error);
    ASSERT_TRUE(store) << error;
    std::vector<long long> totals;
    // Each name gets one count a second after the previous one, in 10-second windows, so by the
    // end all but the latest names' windows have ended.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(store->countAttempts({"name " + std::to_string(i)}, 1, 10, 1000 + i, &totals));
    // Opens the file directly while the store still holds it, to count the rows of the windows
    // table.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM attempt_windows", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // At most the open windows (10) and the names counted since the last sweep.
    EXPECT_LE(sqlite3_column_int(count, 0), 10 + 64);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

// Instantiates every TEST_P above once for each engine.
ZEPHYRANT_ON_EVERY_ENGINE(ResultStoreTest);

// Databases written by earlier servers: one results table holding the documents.
TEST(ResultStoreMigrationTest, SingleTableDatabasesAreReadIntoTheTables) {
    initDocumentReader();
    testkit::TempDir dir;
    const std::string path = dir.path + "/results.db";
    testkit::SampleOptions options;
    // The processor name has angle brackets, and the later "OLD <" search relies on them coming
    // back as plain text.
    options.processor = "Old <Processor>";
    const std::string document = testkit::sampleDocument(options);
    // Text that is not a document, so migration meets a row it cannot read.
    const std::string stale = "<not a document";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The old layout keeps each document with a few columns in one results table. Rows 3 and 5
    // leave gaps in the ids, and row 5 has no profile.
    const std::string oldLayout =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,"
        " password_hash TEXT NOT NULL, created INTEGER NOT NULL);"
        "CREATE TABLE results (id INTEGER PRIMARY KEY AUTOINCREMENT, claim_key INTEGER NOT NULL,"
        " document BLOB NOT NULL, version TEXT NOT NULL, score INTEGER NOT NULL,"
        " elapsed REAL NOT NULL, processor TEXT NOT NULL, created INTEGER NOT NULL,"
        " profile_id INTEGER REFERENCES profiles(id));"
        "CREATE INDEX results_by_profile ON results(profile_id);"
        "INSERT INTO profiles VALUES (1, 'erin', 'hash-erin', 1700000000);"
        "INSERT INTO results VALUES (3, 11, CAST('" + document + "' AS BLOB), 'Zephyrant 2.1.13',"
        " 1234, 61.3, 'Old <Processor>', 1700000100, 1);"
        "INSERT INTO results VALUES (5, 12, CAST('" + stale + "' AS BLOB), 'Zephyrant 2.0', 77,"
        " 1.0, 'Stale', 1700000200, NULL);";
    ASSERT_EQ(sqlite3_exec(db, oldLayout.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    std::string error;
    // Opening the old file is what migrates it.
    std::unique_ptr<ResultStore> store = openResultStore(path, &error);
    ASSERT_TRUE(store) << error;
    StoredResult stored;
    ASSERT_TRUE(store->findResult(3, &stored));
    EXPECT_EQ(stored.key, 11);
    EXPECT_EQ(stored.created, 1700000100);
    EXPECT_EQ(stored.profile, "erin");
    DocumentSummary expected;
    // The migrated content must equal what summarizeDocument reads from the same document.
    ASSERT_TRUE(summarizeDocument(document, &expected, &error));
    expectSameContent(stored.summary, expected);
    std::string bytes;
    ASSERT_TRUE(store->findDocument(3, &bytes));
    EXPECT_EQ(bytes, document);
    ASSERT_TRUE(store->findResult(5, &stored));  // unreadable: listed, without content
    EXPECT_EQ(stored.summary.score, 77);
    EXPECT_TRUE(stored.summary.sections.empty());

    ResultPage page;
    // The old table had no platform column, so a platform match can only come from the readable
    // document. The stale row has none, leaving one result.
    ASSERT_TRUE(store->search(filter("", "linux"), 0, 10, &page, &error)) << error;
    ASSERT_EQ(page.total, 1);
    EXPECT_EQ(page.results[0].processor, "Old <Processor>");
    EXPECT_EQ(page.results[0].profile, "erin");
    int id = 0;
    ASSERT_TRUE(store->addResult(document, expected, 13, &id, &error)) << error;
    EXPECT_EQ(id, 6);  // numbering goes on after the old results
    std::string hash;
    ASSERT_TRUE(store->findProfileHash("erin", &hash));
    // erin's migrated profile and hash still work for claiming a new result.
    EXPECT_EQ(store->claim(id, 13, "erin", hash, ""), ClaimOutcome::kClaimed);

    store.reset();  // opening again finds the new layout and leaves it
    store = openResultStore(path, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->resultCount(), 3);
    // The processor counts were made from the migrated rows, then kept by the upload.
    ASSERT_TRUE(store->search(filter("OLD <"), 0, 10, &page, &error)) << error;
    EXPECT_EQ(page.total, 2);
    ProcessorStanding standing;
    // Row 6 was added with the summary read from row 3's document, so both have the same score and
    // share rank 1 of 2.
    ASSERT_TRUE(store->processorStanding(id, 4, &standing));
    EXPECT_EQ(standing.count, 2);
    EXPECT_EQ(standing.rank, 1);
}

// Runs `text` on the SQLite file at `path`; each row's cells, '|' after each, into *out.
void runSql(const std::string& path, const char* text, std::string* out) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // sqlite3_exec calls this once per row; NULL cells become empty text, and returning 0 lets the
    // rows continue.
    auto collect = [](void* to, int columns, char** values, char**) {
        for (int c = 0; c < columns; ++c)
            *static_cast<std::string*>(to) += std::string(values[c] ? values[c] : "") + "|";
        return 0;
    };
    // A failed statement is reported, and the database is still closed after it.
    EXPECT_EQ(sqlite3_exec(db, text, collect, out, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A database of an earlier version gets what the later ones added (counts of processors and
// scores, the standing's index, the listing values and their indexes) from its rows when opened,
// and answers from them.
TEST(ResultStoreMigrationTest, EarlierVersionsAreUpgradedFromTheirRows) {
    // What each version lacked, newest first: a database of version v lacks every line from v up.
    const std::pair<int, const char*> lacked[] = {
        {4, "DROP TABLE listing_values; DROP INDEX results_by_platform_id;"
            "DROP INDEX results_by_os_id; DROP INDEX results_by_version_id;"},
        {3, "DROP INDEX processor_scores_with_counts;"},
        {2, "DROP TABLE processor_names; DROP TABLE processor_scores;"
            "DROP INDEX results_by_processor_id;"},
    };
    // For each version v, fills a fresh database in the current layout, then sets schema_version
    // to v and drops every object added from v up; for example, v = 3 drops both the version 4 and
    // the version 3 lines.
    for (int version : {2, 3, 4}) {
        SCOPED_TRACE("from version " + std::to_string(version));
        testkit::TempDir dir;
        const std::string path = dir.path + "/results.db";
        std::string error;
        std::unique_ptr<ResultStore> store = openResultStore(path, &error);
        ASSERT_TRUE(store) << error;
        int id = 0;
        // Three results for one processor, scored 700, 900 and 900; the first gets id 1 in the
        // fresh database.
        for (int score : {700, 900, 900}) {
            DocumentSummary summary = summaryOf(kSeeds[1]);
            summary.score = score;
            ASSERT_TRUE(store->addResult("<doc/>", summary, 1, &id, &error)) << error;
        }
        // The store is closed before the file is changed outside it.
        store.reset();
        std::string older = "DELETE FROM schema_version; INSERT INTO schema_version VALUES (" +
                            std::to_string(version) + ");";
        for (const auto& step : lacked)
            if (step.first >= version) older += step.second;
        std::string ignored;
        runSql(path, older.c_str(), &ignored);
        // Reopening must rebuild what was dropped, from the rows themselves.
        store = openResultStore(path, &error);
        ASSERT_TRUE(store) << error;
        // All three rows share the seed's Ryzen, Ubuntu, x86-64 and 2.1.13 texts, so each of these
        // searches finds 3 and "debian" finds none.
        const std::pair<ResultFilter, long long> searches[] = {
            {filter("ryzen"), 3}, {filter("", "", "ubuntu"), 3}, {filter("", "x86"), 3},
            {filter("", "", "", "2.1.13"), 3}, {filter("", "", "debian"), 0}};
        for (const auto& search : searches) {
            ResultPage page;
            ASSERT_TRUE(store->search(search.first, 0, 10, &page, &error)) << error;
            EXPECT_EQ(page.total, search.second);
            EXPECT_EQ(page.results.size(), static_cast<size_t>(search.second));
        }
        ProcessorStanding standing;
        // Id 1 scores 700 and both 900s are higher, so the rank is 3. Two buckets of (900 - 700) /
        // 2 = 100 put 700 in bucket 0 and both 900s in the last.
        ASSERT_TRUE(store->processorStanding(1, 2, &standing));
        EXPECT_EQ(standing.count, 3);
        EXPECT_EQ(standing.rank, 3);
        EXPECT_EQ(standing.histogram, (std::vector<long long>{1, 2}));
        store.reset();
        std::string plan;
        // The plan must read the recreated covering index rather than the table.
        runSql(path, "EXPLAIN QUERY PLAN SELECT SUM(results), MIN(score) FROM processor_scores"
                     " WHERE processor = 'x'", &plan);
        EXPECT_NE(plan.find("COVERING INDEX processor_scores_with_counts"), std::string::npos)
            << plan;
        std::string now;
        // runSql ends each cell with "|", so "5|" means the upgrade left schema version 5.
        runSql(path, "SELECT MAX(version) FROM schema_version", &now);
        EXPECT_EQ(now, "5|");
    }
}

}  // namespace
}  // namespace zephyrant
