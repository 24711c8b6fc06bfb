// The generic XML writer over the node classes' tables: whole documents, escaping, numbers.
#include <gtest/gtest.h>

#include <memory>

#include "document/document.h"
#include "tests/document/openssl_checksum.h"
#include "tests/support/doc_tree.h"

namespace zephyrant {
namespace {

// A document with one entry at every level; xml() fills in the version and the checksum attribute.
std::unique_ptr<DocZephyrant> exampleDocument() {
    std::unique_ptr<DocZephyrant> document = std::make_unique<DocZephyrant>();
    document->score = 413;
    document->elapsed = 96.44;
    addMetric(*document, {1, "Platform", "Solaris SPARC (32-bit)", 0});
    DocSection& section = addSection(*document, {"Integer", 1, 1180, 11});
    DocBenchmark& benchmark = addBenchmark(section, {"Blowfish", 101, 2});
    addResult(benchmark, {1, false, 25690112.0, "24.5 MB/sec", 1180, 11});
    return document;
}

TEST(XmlWriterTest, WholeDocument) {
    const std::unique_ptr<DocZephyrant> document = exampleDocument();
    // Traced: score 413; metric id 1, value and ivalue 0; section id 1, name and score; benchmark
    // id 101 and name; result 25690112.0, score 1180, comment, threads 1, simd 0.
    const std::string checksum = opensslChecksum(
        "4131Solaris SPARC (32-bit)01Integer1180101Blowfish25690112.0118024.5 MB/sec10");
    // Version and checksum are root attributes, then score, elapsed, metrics and sections; a
    // section's score is a child element; leaf elements close with " />".
    const std::string expected =
        "<zephyrant version=\"Zephyrant 2.1.13\" checksum=\"" + checksum +
        "\">\n"
        "<score>413</score>\n"
        "<elapsed>96.4</elapsed>\n"
        "<metrics>\n"
        "<metric id=\"1\" name=\"Platform\" value=\"Solaris SPARC (32-bit)\" ivalue=\"0\" />\n"
        "</metrics>\n"
        "<sections>\n"
        "<section name=\"Integer\" id=\"1\" percent=\"11\">\n"
        "<score>1180</score>\n"
        "<benchmarks>\n"
        "<benchmark name=\"Blowfish\" id=\"101\" units=\"2\">\n"
        "<results>\n"
        "<result threads=\"1\" simd=\"0\" result=\"25690112.0\" comment=\"24.5 MB/sec\" "
        "score=\"1180\" percent=\"11\" />\n"
        "</results>\n"
        "</benchmark>\n"
        "</benchmarks>\n"
        "</section>\n"
        "</sections>\n"
        "</zephyrant>\n";
    EXPECT_EQ(expected, document->xml());
    EXPECT_EQ(expected, document->xml());  // writing again changes nothing
}

TEST(XmlWriterTest, EmptyListsKeepStartAndEndTags) {
    DocZephyrant document;
    // An empty document still writes both list elements with their start and end tags on separate
    // lines, and elapsed as 0.0.
    EXPECT_EQ("<zephyrant version=\"Zephyrant 2.1.13\" checksum=\"" + opensslChecksum("0") +
                  "\">\n<score>0</score>\n"
                  "<elapsed>0.0</elapsed>\n<metrics>\n</metrics>\n<sections>\n</sections>\n</"
                  "zephyrant>\n",
              document.xml());
    DocSection section;
    section.name = "Memory";
    section.id = 3;
    // A node written alone carries no root and no checksum.
    EXPECT_EQ(
        "<section name=\"Memory\" id=\"3\" percent=\"0\">\n<score>0</score>\n<benchmarks>\n"
        "</benchmarks>\n</section>\n",
        section.xml());
}

TEST(XmlWriterTest, LeafNodesAreOneLine) {
    DocResult result;
    result.threads = 4;
    result.simd = true;
    result.result = 1234567.89;
    result.score = -1;
    result.percent = -1;
    // -1 is written signed, the result is rounded to one decimal, and an empty comment still
    // appears as an empty attribute.
    EXPECT_EQ(
        "<result threads=\"4\" simd=\"1\" result=\"1234567.9\" comment=\"\" score=\"-1\" "
        "percent=\"-1\" />\n",
        result.xml());
    DocMetric metric;
    metric.id = 16;
    metric.ivalue = 18446744073709551615ull;
    EXPECT_EQ("<metric id=\"16\" name=\"\" value=\"\" ivalue=\"18446744073709551615\" />\n",
              metric.xml());
}

TEST(XmlWriterTest, RealNumbersHaveOneDecimalAndNoExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // Values are written in fixed notation with one decimal: 1e20 in full digits, 96.44 rounded
    // down to 96.4, 0.06 rounded up to 0.1.
    const Case cases[] = {{0.0, "0.0"},
                          {96.44, "96.4"},
                          {1234567.89, "1234567.9"},
                          {1e20, "100000000000000000000.0"},
                          {0.06, "0.1"}};
    for (const Case& c : cases) {
        DocZephyrant document;
        document.elapsed = c.value;
        const std::string xml = document.xml();
        EXPECT_NE(std::string::npos, xml.find(std::string("<elapsed>") + c.text + "</elapsed>\n"))
            << c.value;
    }
}

TEST(XmlWriterTest, EncodeXmlEscapesEachSpecialCharacterOnce) {
    EXPECT_EQ("R&amp;D &lt;x&gt; &apos;a&apos; &quot;b&quot;", encodeXML("R&D <x> 'a' \"b\""));
    // The input is treated as raw text, so an existing "&amp;" has its ampersand escaped again.
    EXPECT_EQ("&amp;amp;", encodeXML("&amp;"));
    EXPECT_EQ("", encodeXML(""));
    // Tab, line feed and carriage return as character references (a parser would normalise
    // them); what XML cannot carry as U+FFFD; valid UTF-8 unchanged.
    const std::string raw("\x01\t\n\r\xc3\xa9\xff", 7);
    EXPECT_EQ("\xef\xbf\xbd&#9;&#10;&#13;\xc3\xa9\xef\xbf\xbd", encodeXML(raw));
    DocBenchmark benchmark;
    benchmark.name = "a<b";
    // Attribute values in a node's xml go through the same escaping.
    EXPECT_EQ(0u, benchmark.xml().find("<benchmark name=\"a&lt;b\" id=\"0\" units=\"0\">\n"));
}

// The tables state each class's element once: names and kinds the writer and reader share.
TEST(XmlWriterTest, TablesDescribeEveryClass) {
    DocResult result;
    std::string names;
    // The table ends at an entry with kind 0; threads, score and percent share kind 2, simd has 1,
    // result 4 and comment 5.
    for (DocAttribute* entry = result.attributes(); entry->kind != 0; ++entry) {
        names += entry->name + ":" + std::to_string(entry->kind) + " ";
    }
    EXPECT_EQ("threads:2 simd:1 result:4 comment:5 score:2 percent:2 ", names);
    // A leaf class has no children table.
    EXPECT_EQ(nullptr, result.children());
    DocZephyrant root;
    // Entry 3 of the root's children table is the sections list, after score, elapsed and metrics,
    // matching the written order.
    DocChild* sections = root.children() + 3;
    EXPECT_EQ("sections", sections->name);
    EXPECT_EQ(3, sections->kind);
    EXPECT_EQ(0u, sections->list.size(&root));
    // append creates a section owned by root.sections and returns it, and item finds the same
    // pointer, so a list can be built through the table alone.
    DocNode* created = sections->list.append(&root);
    EXPECT_EQ("section", created->node_name());
    ASSERT_EQ(1u, sections->list.size(&root));
    EXPECT_EQ(root.sections.front().get(), created);
    EXPECT_EQ(created, sections->list.item(&root, 0));
}

TEST(ChecksumTextTest, TextsFollowTheCoveredFields) {
    const std::unique_ptr<DocZephyrant> document = exampleDocument();
    DocBenchmark* benchmark = document->sections.front()->benchmarks.front().get();
    DocResult* result = benchmark->results.front().get();
    // A result's checksum text is its result, score, comment, threads and simd; a benchmark puts
    // its id and name before its results' texts.
    EXPECT_EQ("25690112.0118024.5 MB/sec10", result->checksum());
    EXPECT_EQ("101Blowfish25690112.0118024.5 MB/sec10", benchmark->checksum());
    EXPECT_EQ("1Solaris SPARC (32-bit)0", document->metrics.front()->checksum());
    EXPECT_EQ("4131Solaris SPARC (32-bit)01Integer1180101Blowfish25690112.0118024.5 MB/sec10",
              document->checksumText());
    DocZephyrant empty;
    // With no entries, the checksum text holds only the root's score.
    EXPECT_EQ("0", empty.checksumText());
}

}  // namespace
}  // namespace zephyrant
