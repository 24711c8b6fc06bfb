// The root's checksum attribute: keyed MD5 of the tree's checksum text, and which fields move it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "tests/document/openssl_checksum.h"

namespace zephyrant {
namespace {

DocZephyrant* smallDocument() {
    DocZephyrant* document = new DocZephyrant();
    document->score = 413;
    document->elapsed = 96.4;
    DocMetric* metric = new DocMetric();
    metric->id = 8;
    metric->name = "Logical Processors";
    metric->value = "2";
    metric->ivalue = 2;
    document->metrics.push_back(metric);
    DocSection* section = new DocSection();
    section->name = "Integer";
    section->id = 1;
    section->score = 1180;
    section->percent = 11;
    DocBenchmark* benchmark = new DocBenchmark();
    benchmark->name = "Blowfish";
    benchmark->id = 101;
    benchmark->units = 2;
    DocResult* result = new DocResult();
    result->threads = 2;
    result->simd = true;
    result->result = 25690112.04;
    result->comment = "24.5 MB/sec";
    result->score = 1180;
    result->percent = 11;
    benchmark->results.push_back(result);
    section->benchmarks.push_back(benchmark);
    document->sections.push_back(section);
    return document;
}

DocMetric* metricOf(DocZephyrant* d) { return static_cast<DocMetric*>(d->metrics.front()); }
DocSection* sectionOf(DocZephyrant* d) { return static_cast<DocSection*>(d->sections.front()); }
DocBenchmark* benchmarkOf(DocZephyrant* d) {
    return static_cast<DocBenchmark*>(sectionOf(d)->benchmarks.front());
}
DocResult* resultOf(DocZephyrant* d) {
    return static_cast<DocResult*>(benchmarkOf(d)->results.front());
}

std::string checksumAttribute(const std::string& xml) {
    const std::string marker = "checksum=\"";
    const size_t start = xml.find(marker) + marker.size();
    return xml.substr(start, xml.find('"', start) - start);
}

TEST(DocumentChecksumTest, AttributeIsKeyedMd5OfTheChecksumText) {
    DocZephyrant* document = smallDocument();
    const std::string text = "4138221Integer1180101Blowfish25690112.0118024.5 MB/sec21";
    EXPECT_EQ(text, document->checksumText());
    const std::string xml = document->xml();
    EXPECT_EQ(opensslChecksum(text), checksumAttribute(xml));
    EXPECT_EQ(opensslChecksum(text), document->checksumValue);
    EXPECT_EQ(xml, document->xml());
    delete document;
}

// The attribute is recomputed on every write: a stale or forged value is replaced.
TEST(DocumentChecksumTest, WritingReplacesAStoredChecksum) {
    DocZephyrant document;
    document.checksumValue = "forged";
    EXPECT_EQ(opensslChecksum("0"), checksumAttribute(document.xml()));
}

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
    DocZephyrant* original = smallDocument();
    const std::string before = checksumAttribute(original->xml());
    delete original;
    for (const auto& change : kChanges) {
        DocZephyrant* document = smallDocument();
        change.change(document);
        const std::string after = checksumAttribute(document->xml());
        EXPECT_EQ(change.moves, after != before) << change.field;
        delete document;
    }
}

// No separators between the pieces: id 1 with name "2x" reads like id 12 with name "x".
TEST(DocumentChecksumTest, PiecesHaveNoSeparators) {
    DocZephyrant first, second;
    DocSection* a = new DocSection();
    a->id = 1;
    a->name = "2x";
    first.sections.push_back(a);
    DocSection* b = new DocSection();
    b->id = 12;
    b->name = "x";
    second.sections.push_back(b);
    EXPECT_EQ(first.checksum(), second.checksum());
}

}  // namespace
}  // namespace zephyrant
