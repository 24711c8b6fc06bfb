// Tests of the upload message table and its placeholder expansion.
#include <gtest/gtest.h>

#include "submit/string_table.h"

namespace zephyrant {
namespace {

struct ExpansionCase {
    const char* format;
    const char* p1;
    const char* p2;
    const char* expected;
};

// The cases cover a doubled $ giving a literal $, a lone trailing $ being dropped, substituted
// text containing $2 left unexpanded, and placeholders in any order.
TEST(StringTableTest, ExpandsPlaceholders) {
    const ExpansionCase cases[] = {
        {"Couldn't resolve $1", "", "", "Couldn't resolve "},
        {"cost $$5", "x", "", "cost $5"},
        {"$$1", "first", "", "$1"},
        {"ends in $", "", "", "ends in "},
        {"$1 and $2", "a$2b", "second", "a$2b and second"},
        {"$2/$1", "one", "two", "two/one"},
        {"no placeholders", "unused", "unused", "no placeholders"},
        {"", "x", "y", ""},
    };
    for (const ExpansionCase& c : cases)
        EXPECT_EQ(replace_string_placeholders(c.format, c.p1, c.p2, "", ""), c.expected)
            << c.format;
}

TEST(StringTableTest, ThirdAndFourthArguments) {
    // $3 and $4 take the third and fourth arguments, in whatever order they appear.
    EXPECT_EQ(replace_string_placeholders("$4$3", "", "", "c", "d"), "dc");
}

TEST(StringTableTest, TableMessages) {
    StringTable& table = StringTable::instance();
    // A long host with a port is substituted whole, with nothing cut from it.
    EXPECT_EQ(table.get_string(MessageHttpStatus, "a-very-long-host.example:8080", "404"),
              "a-very-long-host.example:8080 returned HTTP status code 404");
    EXPECT_EQ(table.get_string(MessageProxyNotResolved), "Couldn't resolve HTTP proxy.");
    EXPECT_EQ(table.get_string(MessageHostNotResolved, "h"), "Couldn't resolve h");
    EXPECT_EQ(table.get_string(MessageCannotConnect, "h"), "Couldn't connect to h");
    EXPECT_EQ(table.get_string(MessageUnknownError, "28"), "Unknown error (error code: 28)");
    EXPECT_EQ(table.get_string(MessageUnexpectedReply, "h"), "h returned an unexpected reply");
    // instance() returns the same object each time.
    EXPECT_EQ(&StringTable::instance(), &table);
}

}  // namespace
}  // namespace zephyrant
