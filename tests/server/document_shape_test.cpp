// Tests of the upload's shape checks: the largest document the program writes passes; floods,
// foreign shapes and codes outside the catalogue are refused with a reason.
#include "catalogue/catalogue.h"
#include "server/document_shape.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "server/document_summary.h"
#include "tests/support/doc_tree.h"
#include "tests/support/sample_document.h"

namespace zephyrant {
namespace {

// What the program writes for a full run: metrics 1 to 21, every section, every benchmark with
// all its instances, values of realistic length.
std::string fullRunDocument() {
    DocZephyrant document;
    for (int code = 1; code <= 21; ++code) {
        // Each code from 1 to 21 is added once. The value is 200 characters, then the five
        // characters XML must escape, then non-ASCII bytes. The last field is the largest unsigned
        // 64-bit number.
        addMetric(document, {code, "Metric name " + std::to_string(code),
                             std::string(200, 'v') + " <&\"'> \xE2\x82\xAC",
                             18446744073709551615ull});
    }
    // Sections, benchmarks and instances all come from the catalogue, so the document holds every
    // combination the writer can produce. The test below expects four sections in the summary.
    for (SectionType type : Catalogue::sections()) {
        DocSection& section = addSection(document, {Catalogue::section_name(type), type, 0, 0});
        for (BenchmarkType code : Catalogue::benchmarks(type)) {
            DocBenchmark& benchmark =
                addBenchmark(section, {Catalogue::benchmark_name(code), code, kBytesPerSecond});
            // Each catalogue instance gets one result. Multithreaded instances record 64 threads
            // and the others 1. The remaining fields are fixed, including a large negative number
            // and its text.
            for (const Benchmark::Parameters& instance : Catalogue::instances(code)) {
                addResult(benchmark, {instance.multithreaded ? 64 : 1, instance.simd, -1.5e12,
                                      "1.50 TB/sec", -1, 0});
            }
        }
    }
    // The serialized XML is what the tests pass to both the scan and the parse.
    return document.xml();
}

// Scan, then the one parse: what an upload goes through after its hash.
bool accepted(const std::string& xml, std::string* error) {
    // These are the default bounds. The refusal reasons checked below, such as "over 8 attributes"
    // and "over 256 elements", come from them.
    const DocumentBounds bounds;
    DocumentSummary summary;
    bool checksumOk = false;
    // The parse runs only after the scan passes. A parse that succeeds but reports a bad checksum
    // still counts as refused, so acceptance needs all three steps.
    return scanDocumentShape(xml, bounds, error) &&
           readUpload(xml, bounds, &summary, &checksumOk, error) && checksumOk;
}

// Only the first occurrence of `from` is replaced. A missing pattern fails the current test but
// returns the text unchanged, so the case loop keeps going.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(DocumentShapeTest, TheProgramsLargestDocumentIsAccepted) {
    const std::string xml = fullRunDocument();
    std::string error;
    // Both the generated full run and the shared sample document must pass the scan, the parse and
    // the checksum.
    EXPECT_TRUE(accepted(xml, &error)) << error;
    EXPECT_TRUE(accepted(testkit::sampleDocument(), &error)) << error;
    DocumentSummary summary;
    bool checksumOk = false;
    // The parse is called directly so the summary can be inspected. The checksum flag is not
    // checked here because `accepted` already required it.
    ASSERT_TRUE(readUpload(xml, DocumentBounds(), &summary, &checksumOk, &error));
    EXPECT_EQ(summary.metrics.size(), 21u);
    EXPECT_EQ(summary.sections.size(), 4u);
    // The first metric must come back byte for byte. Escaping on write and unescaping on read
    // therefore have to agree for the markup characters and the multi-byte sequence.
    EXPECT_EQ(summary.metrics[0].value, std::string(200, 'v') + " <&\"'> \xE2\x82\xAC");
}

// This builds one root element with `count` empty attributes named a0, a1 and so on. The test uses
// 40000, far past the limit of 8.
std::string attributeFlood(int count) {
    std::string xml = "<zephyrant";
    for (int i = 0; i < count; ++i) xml += " a" + std::to_string(i) + "=\"\"";
    return xml + "/>";
}

// Here `depth` opening tags are followed by the same number of closing tags, so the input is
// well-formed and only its nesting depth can be refused.
std::string nested(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<sections>";
        close += "</sections>";  // every closing tag is the same: appended, not prepended
    }
    return "<zephyrant>" + open + close + "</zephyrant>";
}

TEST(DocumentShapeTest, TheScanRefusesFloodsBeforeAnyParser) {
    std::string manyElements = "<zephyrant><metrics>";
    // The 100000 empty elements are well-formed, so only the element count can cause the refusal.
    for (int i = 0; i < 100000; ++i) manyElements += "<metric/>";
    manyElements += "</metrics></zephyrant>";
    const struct {
        std::string xml;
        const char* reason;
    } cases[] = {
        {attributeFlood(40000), "over 8 attributes"},
        {manyElements, "over 256 elements"},
        {nested(100000), "nests over 8 deep"},
        {"<zephyrant><score>" + std::string(5000, '1') + "</score></zephyrant>", "text runs over"},
        {"<zephyrant version=\"" + std::string(7000, 'x') + "\"/>", "attribute value over"},
        {"<!DOCTYPE zephyrant><zephyrant/>", "declares a DTD"},
        {"<zephyrant a='1' b=\"2\" c", "not well-formed"},
        {"<zephyrant><!-- never closed", "not well-formed"},
        {"</zephyrant>", "not well-formed"},
    };
    // Each case must be refused, and its error must contain the case's reason as a substring, not
    // only some failure.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(scanDocumentShape(c.xml, DocumentBounds(), &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << ": " << error;
    }
    std::string error;
    // This input must pass. It has a declaration, a comment that contains '>', spaces around '=',
    // and a quoted '>' value, so neither a comment nor a quoted value may end a tag.
    EXPECT_TRUE(scanDocumentShape("<?xml version=\"1.0\"?>\n<!-- a > b --><zephyrant a = '>' />",
                                  DocumentBounds(), &error)) << error;
}

TEST(DocumentShapeTest, ShapesAndCodesOutsideTheWritersAreRefused) {
    // The unsigned sample is the base. Each case applies one textual edit to it and then signs the
    // result again.
    const std::string good = testkit::unsignedDocument(testkit::SampleOptions());
    // This is a prefix of the metric with code 6, so an edit can append attributes or swap the id
    // while keeping the rest of the element.
    const std::string metric6 = "<metric id=\"6\"";
    const std::string result = "<result threads=\"1\"";
    const struct {
        std::string from, to;
        const char* reason;
    } cases[] = {
        {metric6, "<metric id=\"6\" extra=\"1\"", "unknown attribute in <metric>"},
        {"<metrics>", "<metrics><row/>", "unknown element in <metrics>"},
        {"<elapsed>", "<foo/><elapsed>", "unknown element in <zephyrant>"},
        {"<elapsed>61.3</elapsed>", "<elapsed>1.0</elapsed><elapsed>2.0</elapsed>", "repeats <elapsed>"},
        {"<score>1234</score>", "<score>12x</score>", "bad <score> value"},
        {"<elapsed>61.3</elapsed>", "<elapsed>6e1</elapsed>", "bad <elapsed> value"},
        {"simd=\"0\"", "simd=\"2\"", "bad simd attribute in <result>"},
        {"ivalue=\"2\"", "ivalue=\"-2\"", "bad ivalue attribute"},
        {"<score>1234</score>", "<score>1234</score>text", "stray text in <zephyrant>"},
        {metric6, "<metric id=\"26\"", "metric code not in the catalogue"},
        {"<metric id=\"8\"", "<metric id=\"6\"", "repeats a metric"},
        {"id=\"3\" percent=\"9\"", "id=\"5\" percent=\"9\"", "section code not in the catalogue"},
        {"id=\"3\" percent=\"9\"", "id=\"1\" percent=\"9\"", "repeats a section"},
        {"id=\"101\"", "id=\"106\"", "benchmark code not in the catalogue"},
        {"id=\"101\"", "id=\"201\"", "benchmark outside its section"},
        {"units=\"2\"", "units=\"3\"", "unknown unit code"},
        {result, result + " /><result /><result /><result /><result", "over 4 results"},
        {"Test Processor 3000", std::string(1025, 'p'), "bad value attribute in <metric>"},
    };
    // In the results case, the first result's start becomes that result plus four more empty ones,
    // five in total, which is over the limit of 4. In the duplicate-metric case, code 8 is renamed
    // to 6, which already exists.
    for (const auto& c : cases) {
        // Signing after the edit makes the checksum match. Any refusal must then come from the
        // shape or catalogue checks the reason names.
        const std::string xml = testkit::signDocument(replaced(good, c.from, c.to));
        std::string error;
        EXPECT_FALSE(accepted(xml, &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << ": " << error;
    }
}

}  // namespace
}  // namespace zephyrant
