// The root's checksum attribute: keyed MD5 of the tree's checksum text, and which fields move it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "tests/document/openssl_checksum.h"
#include "tests/support/doc_tree.h"

namespace zephyrant {
namespace {

// One metric, one section, one benchmark and one result, chosen so that each covered field
// contributes distinct digits to the checksum text.
std::unique_ptr<DocZephyrant> smallDocument() {
    std::unique_ptr<DocZephyrant> document = std::make_unique<DocZephyrant>();
    document->score = 413;
    document->elapsed = 96.4;
    addMetric(*document, {8, "Logical Processors", "2", 2});
    DocSection& section = addSection(*document, {"Integer", 1, 1180, 11});
    DocBenchmark& benchmark = addBenchmark(section, {"Blowfish", 101, 2});
    addResult(benchmark, {2, true, 25690112.04, "24.5 MB/sec", 1180, 11});
    return document;
}

// These helpers reach the first entry of each list and rely on the single-entry layout built by
// smallDocument.
DocMetric* metricOf(DocZephyrant* d) { return d->metrics.front().get(); }
DocSection* sectionOf(DocZephyrant* d) { return d->sections.front().get(); }
DocBenchmark* benchmarkOf(DocZephyrant* d) { return sectionOf(d)->benchmarks.front().get(); }
DocResult* resultOf(DocZephyrant* d) { return benchmarkOf(d)->results.front().get(); }

// Returns the text between the first checksum=" and the quote that closes it.
std::string checksumAttribute(const std::string& xml) {
    const std::string marker = "checksum=\"";
    const size_t start = xml.find(marker) + marker.size();
    return xml.substr(start, xml.find('"', start) - start);
}

TEST(DocumentChecksumTest, AttributeIsKeyedMd5OfTheChecksumText) {
    const std::unique_ptr<DocZephyrant> document = smallDocument();
    // Traced: score 413; metric id 8, value 2, ivalue 2 ("822", name left out); section id 1,
    // name, score 1180; benchmark id 101 and name; result 25690112.0 to one decimal, score 1180,
    // comment, threads 2, simd 1.
    const std::string text = "4138221Integer1180101Blowfish25690112.0118024.5 MB/sec21";
    EXPECT_EQ(text, document->checksumText());
    const std::string xml = document->xml();
    EXPECT_EQ(opensslChecksum(text), checksumAttribute(xml));
    EXPECT_EQ(opensslChecksum(text), document->checksumValue);
    // A second write yields the same text, so writing recomputes the checksum rather than building
    // on the stored one.
    EXPECT_EQ(xml, document->xml());
}

// The attribute is recomputed on every write: a stale or forged value is replaced.
TEST(DocumentChecksumTest, WritingReplacesAStoredChecksum) {
    DocZephyrant document;
    document.checksumValue = "forged";
    // An empty document's checksum text is just its score, "0", whatever checksumValue held.
    EXPECT_EQ(opensslChecksum("0"), checksumAttribute(document.xml()));
}

// Each change is applied to a fresh copy of the small document; moves says whether the checksum
// attribute must differ from the unchanged one.
TEST(DocumentChecksumTest, CoveredFieldsMoveTheChecksumOthersDoNot) {
    const struct {
        const char* field;
        std::function<void(DocZephyrant*)> change;
        bool moves;
    } kChanges[] = {
        {"metric name", [](DocZephyrant* d) { metricOf(d)->name = "CPUs"; }, false},
        {"result percent", [](DocZephyrant* d) { resultOf(d)->percent = 12; }, false},
        {"section percent", [](DocZephyrant* d) { sectionOf(d)->percent = 12; }, false},
        {"benchmark units", [](DocZephyrant* d) { benchmarkOf(d)->units = 1; }, false},
        {"elapsed", [](DocZephyrant* d) { d->elapsed = 1.0; }, false},
        {"version", [](DocZephyrant* d) { d->version = "other"; }, false},
        {"result below a tenth", [](DocZephyrant* d) { resultOf(d)->result = 25690112.01; }, false},
        {"metric value", [](DocZephyrant* d) { metricOf(d)->value = "4"; }, true},
        {"metric ivalue", [](DocZephyrant* d) { metricOf(d)->ivalue = 4; }, true},
        {"metric id", [](DocZephyrant* d) { metricOf(d)->id = 9; }, true},
        {"overall score", [](DocZephyrant* d) { d->score = 414; }, true},
        {"section score", [](DocZephyrant* d) { sectionOf(d)->score = 1181; }, true},
        {"section name", [](DocZephyrant* d) { sectionOf(d)->name = "Float"; }, true},
        {"benchmark name", [](DocZephyrant* d) { benchmarkOf(d)->name = "Lua"; }, true},
        {"result score", [](DocZephyrant* d) { resultOf(d)->score = 1181; }, true},
        {"result comment", [](DocZephyrant* d) { resultOf(d)->comment = "24.6 MB/sec"; }, true},
        {"result threads", [](DocZephyrant* d) { resultOf(d)->threads = 4; }, true},
        {"result simd", [](DocZephyrant* d) { resultOf(d)->simd = false; }, true},
        {"result value", [](DocZephyrant* d) { resultOf(d)->result = 25690112.2; }, true},
    };
    // 25690112.01 and the original 25690112.04 both print as 25690112.0 at one decimal, so the
    // first leaves the checksum alone; 25690112.2 prints differently and moves it.
    const std::string before = checksumAttribute(smallDocument()->xml());
    for (const auto& change : kChanges) {
        const std::unique_ptr<DocZephyrant> document = smallDocument();
        change.change(document.get());
        const std::string after = checksumAttribute(document->xml());
        EXPECT_EQ(change.moves, after != before) << change.field;
    }
}

// No separators between the pieces: id 1 with name "2x" reads like id 12 with name "x".
TEST(DocumentChecksumTest, PiecesHaveNoSeparators) {
    DocZephyrant first, second;
    addSection(first, {"2x", 1, 0, 0});
    addSection(second, {"x", 12, 0, 0});
    // Both trees give the checksum text "012x0": root score 0, then section id, name and score
    // joined with nothing between them.
    EXPECT_EQ(first.checksum(), second.checksum());
}

}  // namespace
}  // namespace zephyrant
