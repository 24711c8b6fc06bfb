// The values of -b and --server (taken, rewritten or refused) and the --list table.
#include "cli/option_values.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/benchmark_list.h"

namespace zephyrant {
namespace {

// The value is a comma-separated list of decimal codes; order and duplicates are kept as given.
TEST(OptionValuesTest, BenchmarkCodesAreTakenInOrder) {
    const struct {
        const char* text;
        std::vector<int> codes;
    } cases[] = {
        {"202", {202}},
        {"101,202", {101, 202}},
        {"404,101,404", {404, 101, 404}},
        {"0", {0}},  // a number, though in no catalogue: shown as an unknown benchmark
        {"0101", {101}},
        {"2147483647", {2147483647}},
    };
    // "0101" gives 101, so a leading zero is read as decimal, not octal; 2147483647 is the largest
    // int, and it is accepted.
    for (const auto& c : cases) {
        std::vector<int> codes;
        std::string error;
        EXPECT_TRUE(parseBenchmarkCodes(c.text, &codes, &error)) << c.text << ": " << error;
        EXPECT_EQ(c.codes, codes) << c.text;
    }
}

TEST(OptionValuesTest, BenchmarkCodesRefuseAnythingButNumbersAndCommas) {
    // The refused texts include empty items, signs, spaces, other separators, a fraction, hex,
    // 2147483648 (one past the largest int) and a value far beyond it.
    for (const char* text : {"", "abc", "202x", "x202", "101,", ",101", ",", "101,,202", "-5",
                             "+5", " 101", "101 ", "101;202", "1.5", "2147483648",
                             "99999999999999999999", "0x65"}) {
        // The output is preset to {7} so that any refusal, including "101,,202" after a good first
        // code, is shown to leave it untouched rather than cleared or part filled.
        std::vector<int> codes = {7};
        std::string error;
        EXPECT_FALSE(parseBenchmarkCodes(text, &codes, &error)) << "\"" << text << "\"";
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(std::vector<int>{7}, codes) << text;
    }
}

// Host names, IPv4 addresses and bracketed IPv6 addresses are taken, each with an optional port; a
// port's leading zeros are dropped, so "host:0080" is written "host:80".
TEST(OptionValuesTest, ServerAddressesTakenAndWritten) {
    const struct {
        const char* text;
        const char* hostPort;
    } cases[] = {
        {"results.example.org", "results.example.org"},
        {"localhost:8080", "localhost:8080"},
        {"my-host:1", "my-host:1"},
        {"127.0.0.1:65535", "127.0.0.1:65535"},
        {"10.0.0.1", "10.0.0.1"},
        {"[::1]:8080", "[::1]:8080"},
        {"[2001:db8::7]", "[2001:db8::7]"},
        {"host:0080", "host:80"},
        {"a1.b-2.C3", "a1.b-2.C3"},
    };
    for (const auto& c : cases) {
        std::string hostPort;
        std::string error;
        EXPECT_TRUE(parseServerAddress(c.text, &hostPort, &error)) << c.text << ": " << error;
        EXPECT_EQ(c.hostPort, hostPort) << c.text;
    }
}

// Nothing beyond host and port may reach the upload address: no path, query, fragment, user,
// scheme, space, percent escape or line break, and no port outside 1..65535.
TEST(OptionValuesTest, ServerAddressesRefuseAnythingElse) {
    // A label of 64 characters is one over the 63 a label may hold.
    const std::string longLabel(64, 'a');
    const std::string label(63, 'a');
    // Four 63-byte labels and three dots make 255 bytes, and refusing that puts the bound for a
    // whole name below 255.
    const std::string longName = label + "." + label + "." + label + "." + label;  // 255 bytes
    // These include port 0 and 65536, an IPv4 part with a leading zero, unbracketed or
    // half-bracketed IPv6, a zone index, and a name in brackets.
    for (const char* text :
         {"", ":", ":8080", "host:", "host:0", "host:65536", "host:99999999999", "host:-1",
          "host:80a", "host:8080/x", "host/zephyrant2", "host?x=1", "host#x", "user@host",
          "http://host", "ho st", "host\r\nX: y", "host%2f", "-host", "host-", "a..b", ".host",
          "host.", "256.1.1.1", "1.2.3", "010.0.0.1", "1.2.3.4.5", "::1", "[::1", "::1]",
          "[fe80::1%eth0]", "[::1]x", "[host]", "[::1]:", "[::1]:0",
          "host:80:80", longLabel.c_str(), longName.c_str()}) {
        // The output is preset so that each refusal is seen to leave it as it was.
        std::string hostPort = "untouched";
        std::string error;
        EXPECT_FALSE(parseServerAddress(text, &hostPort, &error)) << "\"" << text << "\"";
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ("untouched", hostPort) << text;
    }
}

// One line per benchmark in run order, under a heading, with its instances spelt out.
TEST(BenchmarkListTest, EveryCatalogueRowIsListed) {
    std::ostringstream out;
    writeBenchmarkList(out);
    const std::string text = out.str();
    // The heading must start the text, at offset 0.
    EXPECT_EQ(0u, text.find("Code  Benchmark         Section         Instances\n"));
    EXPECT_NE(std::string::npos,
              text.find("\n202   Dot Product       Floating Point  1T, MT, 1T vec, MT vec\n"));
    EXPECT_NE(std::string::npos, text.find("\n105   Image Decompress  Integer         1T, MT\n"));
    size_t previous = 0;
    // Each row's code must appear at the start of a line followed by a space, at rising offsets,
    // so the list keeps the order of catalogueRows().
    for (const CatalogueRow& row : catalogueRows()) {
        const size_t at = text.find("\n" + std::to_string(row.code) + " ");
        ASSERT_NE(std::string::npos, at) << row.code;
        EXPECT_GT(at, previous) << row.code << " out of run order";
        previous = at;
    }
}

}  // namespace
}  // namespace zephyrant
