// Rates as short text with unit prefixes.
#include "output/format_result.h"

#include <gtest/gtest.h>

namespace zephyrant {
namespace {

// Unit 2 scales by 1024 (1536 is 1.50 KB/sec, while 1000 stays below 1024 and unscaled), the other
// units by 1000, and unit 7 has nothing after its prefix; values above 10 keep one decimal and the
// rest two, as 10.00 shows.
TEST(FormatResultTest, Examples) {
    struct Case {
        float value;
        int units;
        const char* text;
    };
    const Case cases[] = {
        {1536.0f, 2, "1.50 KB/sec"},      {12345678.0f, 1, "12.3 Mflops"},
        {0.5f, 10, "0.50 nodes/sec"},     {999.0f, 1, "999.0 flops"},
        {1024.0f, 2, "1.00 KB/sec"},      {1000.0f, 2, "1000.0 B/sec"},
        {10.0f, 1, "10.00 flops"},        {25690112.0f, 2, "24.5 MB/sec"},
        {1000.0f, 4, "1.00 Kallocs/sec"}, {2.5e6f, 9, "2.50 Mpixels/sec"},
        {0.0f, 1, "0.00 flops"},          {5000.0f, 7, "5.00 K"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, formatResult(c.value, static_cast<BenchmarkUnit>(c.units))) << c.value;
    }
}

}  // namespace
}  // namespace zephyrant
