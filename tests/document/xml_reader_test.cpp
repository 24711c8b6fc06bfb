// Reading a saved document back through the descriptor tables, and hostile texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "document/document.h"
#include "tests/support/doc_tree.h"

namespace zephyrant {
namespace {

// Combines markup characters and a multi-byte UTF-8 character in one value, the largest 64-bit
// ivalue, and two sections with one benchmark each holding an unscored one-thread result and a
// scored two-thread result.
std::unique_ptr<DocZephyrant> fullDocument() {
    std::unique_ptr<DocZephyrant> document = std::make_unique<DocZephyrant>();
    document->score = 4130;
    document->elapsed = 96.44;
    addMetric(*document, {1, "Platform", "Linux x86 (64-bit)", 0});
    addMetric(*document, {4, "Processor", "R&D <x> 'a' \"b\" \xc2\xb5-arch", 0});
    addMetric(*document, {12, "L1 Cache", "N/A", 18446744073709551615ULL});
    for (int id = 1; id <= 2; ++id) {
        DocSection& section = addSection(
            *document, {id == 1 ? "Integer" : "Floating Point", id, 1180 * id, 11 * id});
        DocBenchmark& benchmark = addBenchmark(section, {"Bench " + std::to_string(id), 100 * id + 1, 2});
        for (int threads : {1, 2}) {
            const bool scored = threads == 2;
            // Unscored results carry -1 for score and percent; result scales with threads, so two
            // threads give 51380224.0.
            addResult(benchmark, {threads, scored, 25690112.0 * threads, "24.5 MB/sec",
                                  scored ? 1180 : -1, scored ? 11 : -1});
        }
    }
    return document;
}

DocMetric* metricAt(DocZephyrant* d, int index) { return d->metrics.at(index).get(); }

TEST(XmlReaderTest, WrittenDocumentReadsBackAndWritesIdentically) {
    const std::unique_ptr<DocZephyrant> written = fullDocument();
    const std::string xml = written->xml();
    DocZephyrant read;
    ASSERT_TRUE(read.parse_document(xml));
    // The checksum attribute is read back into checksumValue and must match the one written.
    EXPECT_EQ(written->checksumValue, read.checksumValue);
    EXPECT_EQ(xml, read.xml());
    EXPECT_EQ(4130, read.score);
    // elapsed is written with one decimal, so 96.44 reads back as 96.4.
    EXPECT_DOUBLE_EQ(96.4, read.elapsed);
    EXPECT_EQ("R&D <x> 'a' \"b\" \xc2\xb5-arch", metricAt(&read, 1)->value);
    // ivalue must be read as an unsigned 64-bit number to reach 18446744073709551615.
    EXPECT_EQ(18446744073709551615ULL, metricAt(&read, 2)->ivalue);
    const DocSection& section = *read.sections.back();
    EXPECT_EQ("Floating Point", section.name);
    const DocResult& result = *section.benchmarks.front()->results.back();
    EXPECT_EQ(2, result.threads);
    EXPECT_TRUE(result.simd);
    // results.back() of section 2 is the two-thread result.
    EXPECT_EQ(51380224.0, result.result);
}

TEST(XmlReaderTest, UnreadableTextLeavesTheRootAsConstructed) {
    const std::string empty = DocZephyrant().xml();
    // The texts are empty, not XML, an unclosed root, mismatched tags, and bytes that are not
    // UTF-8; after each failure no partial values remain, so the document writes the same as a
    // fresh one.
    for (const char* text : {"", "not xml at all", "<zephyrant><score>5</score>", "<a></b>",
                             "<zephyrant>\xff\xfe</zephyrant>"}) {
        DocZephyrant document;
        EXPECT_FALSE(document.parse_document(text)) << text;
        EXPECT_EQ("Zephyrant 2.1.13", document.version);
        EXPECT_EQ(empty, document.xml()) << text;
    }
}

TEST(XmlReaderTest, AnyRootNameUnknownNamesAndDuplicates) {
    DocZephyrant document;
    // The root's own name is not checked; unknown attributes and elements, comments and processing
    // instructions are skipped, and a score inside an unknown element is not read.
    ASSERT_TRUE(document.parse_document(
        "<run version=\"v&amp;&#65;\" colour=\"red\">\n"
        "<!-- score --><?score 9?>\n"
        "<score>5</score><unknown><score>6</score></unknown><score>7</score>\n"
        "<sections><section name=\"A\" id=\"1\"/></sections>\n"
        "<sections><section name=\"B\" id=\"2\"><benchmarks><benchmark>"
        "<results><result threads=\"x\" simd=\"2\" score=\"1\"><score>9</score></result>"
        "</results></benchmark></benchmarks></section></sections>\n"
        "<metrics><foo/>text</metrics>\n"
        "</run>"));
    EXPECT_EQ("v&A", document.version);
    // Of the two top-level scores, the later 7 replaces 5; both sections lists append to one list.
    EXPECT_EQ(7, document.score);
    ASSERT_EQ(2u, document.sections.size());
    const DocSection& second = *document.sections.back();
    EXPECT_EQ("B", second.name);
    const DocResult& result = *second.benchmarks.front()->results.front();
    // threads="x" reads as 0 and simd="2" reads as true; the result's score comes from its
    // attribute, not from the child element with 9.
    EXPECT_EQ(0, result.threads);
    EXPECT_TRUE(result.simd);
    EXPECT_EQ(1, result.score);
    // The metrics list holds one element and some text and yields exactly one metric, with every
    // field left empty.
    ASSERT_EQ(1u, document.metrics.size());
    EXPECT_EQ("", metricAt(&document, 0)->name);
    EXPECT_EQ("", metricAt(&document, 0)->value);
}

// Reading adds: lists are appended to, untouched members keep their values.
TEST(XmlReaderTest, ReadingAddsToTheTree) {
    DocZephyrant document;
    document.score = 3;
    // The second read appends metric 2 after metric 1, and score keeps 3 because neither text has
    // a score.
    ASSERT_TRUE(document.parse_document("<z><metrics><metric id=\"1\"/></metrics></z>"));
    ASSERT_TRUE(document.parse_document("<z><metrics><metric id=\"2\"/></metrics></z>"));
    EXPECT_EQ(3, document.score);
    EXPECT_EQ(2u, document.metrics.size());
    EXPECT_EQ(2, metricAt(&document, 1)->id);
}

// The writer never declares entities: a text that does is not a saved document.
TEST(XmlReaderTest, DeclaredEntitiesMakeNoDocument) {
    DocZephyrant document;
    // Even internal entities that would expand harmlessly make the whole text fail, and version
    // and score keep their defaults.
    EXPECT_FALSE(
        document.parse_document("<!DOCTYPE z [<!ENTITY v \"Zeph&amp;\"><!ENTITY n \"4&v;\">]>"
                                "<z version=\"&v;\"><score>1&n;</score></z>"));
    EXPECT_EQ("Zephyrant 2.1.13", document.version);
    EXPECT_EQ(0, document.score);
}

class HostileXmlTest : public testing::Test {
protected:
    void SetUp() override {
        // mkstemp replaces the XXXXXX with a unique suffix and creates the file; only the name is
        // needed, so the descriptor is closed at once.
        char pattern[] = "/tmp/zephyrant_secret_XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        secretFile = pattern;
        // The file holds "4242" and a companion .dtd declares an entity with the same text, so
        // loading either would put 4242 into score, elapsed or version.
        std::ofstream(secretFile) << "4242";
        std::ofstream(secretFile + ".dtd") << "<!ENTITY leak \"4242\">";
    }
    void TearDown() override {
        // Removes both files.
        std::remove(secretFile.c_str());
        std::remove((secretFile + ".dtd").c_str());
    }
    std::string secretFile;
};

// An external entity or DTD naming a local file is never loaded: its text shows nowhere.
TEST_F(HostileXmlTest, ExternalEntitiesAndDtdsAreNotLoaded) {
    // Four routes: an external entity in element content, the same in an attribute, an external
    // DTD, and a parameter entity that pulls the DTD in.
    const std::string texts[] = {
        "<!DOCTYPE z [<!ENTITY leak SYSTEM \"file://" + secretFile +
            "\">]>"
            "<z><score>&leak;</score><elapsed>&leak;</elapsed></z>",
        "<!DOCTYPE z [<!ENTITY leak SYSTEM \"file://" + secretFile +
            "\">]>"
            "<z version=\"&leak;\"/>",
        "<!DOCTYPE z SYSTEM \"file://" + secretFile + ".dtd\"><z><score>&leak;</score></z>",
        "<!DOCTYPE z [<!ENTITY % p SYSTEM \"file://" + secretFile +
            ".dtd\"> %p;]>"
            "<z><score>&leak;</score></z>",
    };
    for (const std::string& text : texts) {
        DocZephyrant document;
        EXPECT_FALSE(document.parse_document(text)) << text;
        EXPECT_EQ(0, document.score) << text;
        EXPECT_EQ(0.0, document.elapsed) << text;
        EXPECT_EQ("Zephyrant 2.1.13", document.version) << text;
    }
}

// l0 is "lol" and each level refers to the previous one ten times, so &l9; would expand to 10^9
// copies, about 3 GB.
std::string laughs(const std::string& use) {
    std::string text = "<!DOCTYPE z [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        text += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) text += "&l" + std::to_string(level - 1) + ";";
        text += "\">";
    }
    return text + "]>" + use;
}

// A billion laughs, and a fifty-kilobyte entity referenced twenty thousand times (a gigabyte once
// expanded), are refused at once: nothing is expanded.
TEST(XmlBombTest, EntityExpansionIsBounded) {
    for (const char* use : {"<z><score>&l9;</score></z>", "<z version=\"&l9;\"/>"}) {
        DocZephyrant document;
        EXPECT_FALSE(document.parse_document(laughs(use)));
        EXPECT_EQ("Zephyrant 2.1.13", document.version);
    }
    std::string many;
    // 20000 references to a 50000-byte entity make 1 GB in the attribute and another in the score.
    for (int i = 0; i < 20000; ++i) many += "&a;";
    DocZephyrant document;
    EXPECT_FALSE(document.parse_document("<!DOCTYPE z [<!ENTITY a \"" + std::string(50000, '7') +
                                         "\">]><z version=\"" + many + "\"><score>" + many +
                                         "</score></z>"));
    EXPECT_EQ("Zephyrant 2.1.13", document.version);
    EXPECT_EQ(0, document.score);
}

}  // namespace
}  // namespace zephyrant
