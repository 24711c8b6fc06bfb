// Values with any bytes: the written document parses, reads back to the same values, rewrites
// identically and verifies, in the program and in the result server; documents that declare
// entities are refused; long values are cut on a character boundary.
#include "document/document_text.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "server/document_summary.h"
#include "tests/support/doc_tree.h"

namespace zephyrant {
namespace {

// U+FFFD, the replacement character, encoded in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

struct HostileCase {
    std::string raw;
    std::string stored;  // what the probe hands on: documentText(raw)
};

// Tab, line feeds, carriage returns, DEL and valid UTF-8 are kept; other control bytes become one
// replacement each; malformed sequences give one replacement per rejected byte (two for the
// overlong pair, three for the surrogate); the noncharacter U+FFFE becomes a single one. Markup
// characters stay raw because escaping is left to the writer.
const HostileCase kHostileCases[] = {
    {"tab\there", "tab\there"},
    {"line\nbreak", "line\nbreak"},
    {"carriage\rreturn\r\n", "carriage\rreturn\r\n"},
    {"  padded  ", "  padded  "},
    {"bell\x07 escape\x1b[31m", "bell" + kReplacement + " escape" + kReplacement + "[31m"},
    {std::string("nul\0byte", 8), "nul" + kReplacement + "byte"},
    {"del\x7f", "del\x7f"},
    {"latin1 caf\xe9", "latin1 caf" + kReplacement},
    {"cut \xc3", "cut " + kReplacement},
    {"overlong \xc0\xaf", "overlong " + kReplacement + kReplacement},
    {"surrogate \xed\xa0\x80", "surrogate " + kReplacement + kReplacement + kReplacement},
    {"nonchar \xef\xbf\xbe", "nonchar " + kReplacement},
    {"ok \xc2\xb5-arch \xe6\xbc\xa2 \xf0\x9f\x98\x80", "ok \xc2\xb5-arch \xe6\xbc\xa2 \xf0\x9f\x98\x80"},
    {"R&D <x> 'a' \"b\" &amp; ]]>", "R&D <x> 'a' \"b\" &amp; ]]>"},
};

std::string documentWithMetric(const std::string& value) {
    DocZephyrant document;
    addMetric(document, {3, "Operating System", value, 0});
    return document.xml();
}

TEST(HostileText, EveryValueSurvivesWriteReadWriteAndVerifies) {
    for (const HostileCase& c : kHostileCases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(documentText(c.raw), c.stored);
        // The value passes through documentText before it is stored, as the probe does, and only
        // then is written.
        const std::string written = documentWithMetric(documentText(c.raw));
        DocZephyrant read;
        ASSERT_TRUE(read.parse_document(written));
        ASSERT_EQ(read.metrics.size(), 1u);
        EXPECT_EQ(read.metrics.front()->value, c.stored);
        // The checksum recomputed from the parsed tree must equal the attribute read back, which
        // holds only if every value round-trips byte for byte.
        EXPECT_EQ(read.checksum(), read.checksumValue);
        EXPECT_EQ(read.xml(), written);
        EXPECT_TRUE(checksumMatches(written));  // the result server's check
    }
}

// Bytes that bypassed the probe still give a document that parses.
TEST(HostileText, WriterNeverEmitsAnUnparsableDocument) {
    for (const HostileCase& c : kHostileCases) {
        SCOPED_TRACE(c.raw);
        DocZephyrant read;
        // Raw values that skipped documentText must still be made well-formed by the writer's own
        // encoding.
        EXPECT_TRUE(read.parse_document(documentWithMetric(c.raw)));
    }
}

TEST(HostileText, DeclaredEntitiesMakeNoDocumentAndAreNotExpanded) {
    // Expanded, the entity would add 5 MB through 100 references; refusal leaves score 0 and no
    // metrics, so nothing from the text is kept.
    const std::string entity(50000, 'x');
    std::string text = "<!DOCTYPE zephyrant [<!ENTITY a \"" + entity + "\">]>\n"
                       "<zephyrant><score>5</score><metrics><metric id=\"1\" value=\"";
    for (int i = 0; i < 100; ++i) text += "&a;";
    text += "\" /></metrics></zephyrant>";
    DocZephyrant document;
    EXPECT_FALSE(document.parse_document(text));
    EXPECT_EQ(document.score, 0);
    EXPECT_TRUE(document.metrics.empty());
    // An external DTD is refused even when none of its entities is used.
    DocZephyrant external;
    EXPECT_FALSE(external.parse_document(
        "<!DOCTYPE zephyrant SYSTEM \"x.dtd\"><zephyrant><score>5</score></zephyrant>"));
    EXPECT_EQ(external.score, 0);
}

TEST(HostileText, LongValuesAreCutOnACharacterBoundary) {
    std::string value;
    // The leading "x" puts every two-byte character at an odd offset, so a plain 1 MiB cut would
    // split one; the read value may drop at most three bytes below 1 MiB to end on a character
    // boundary.
    for (int i = 0; i < 700000; ++i) value += "\xc3\xa9";  // 1.4 MB of two-byte characters
    const std::string text = "<zephyrant><score>5</score><metrics><metric id=\"1\" value=\"x" +
                             value + "\" /></metrics></zephyrant>";
    DocZephyrant document;
    ASSERT_TRUE(document.parse_document(text));
    const std::string read = document.metrics.front()->value;
    EXPECT_LE(read.size(), 1u << 20);
    EXPECT_GT(read.size(), (1u << 20) - 4);
    EXPECT_EQ(documentText(read), read);  // valid UTF-8
    DocZephyrant again;
    // The shortened value must still write a document that parses again.
    ASSERT_TRUE(again.parse_document(document.xml()));
    EXPECT_EQ(again.score, 5);
}

TEST(HostileText, Utf8PrefixLength) {
    const std::string text = "a\xc3\xa9\xe6\xbc\xa2";  // a, é (2 bytes), 漢 (3 bytes)
    // Traced: limit 2 covers "a" and the first byte of é, so it gives 1; limits 3 to 5 stop before
    // the three-byte character, giving 3; limits 6 and 7 give the whole 6-byte text.
    const size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6};
    for (size_t limit = 0; limit < 8; ++limit) EXPECT_EQ(utf8PrefixLength(text, limit), expected[limit]);
}

}  // namespace
}  // namespace zephyrant
