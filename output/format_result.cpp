// A measured rate as short text with a unit prefix.
#include "output/format_result.h"

#include <locale>
#include <sstream>

namespace zephyrant {
namespace {

// Nine prefixes, indexes 0 to 8, which is why the loop stops at prefix 8.
const char* const kPrefixes[] = {"", "K", "M", "G", "T", "P", "E", "Z", "Y"};

}  // namespace

const char* unitText(BenchmarkUnit units) {
    switch (units) {
        case kFlops: return "flops";
        case kBytesPerSecond: return "B/sec";
        case kAllocationsPerSecond: return "allocs/sec";
        case kPixelsPerSecond: return "pixels/sec";
        case kNodesPerSecond: return "nodes/sec";
        default: return "";
    }
}

std::string formatResult(float value, BenchmarkUnit units) {
    // Byte rates step by 1024, all other units by 1000.
    const float base = units == kBytesPerSecond ? 1024.0f : 1000.0f;
    const float reciprocal = 1.0f / base;
    int prefix = 0;
    // Example: 1,500,000 B/sec divides to 1464.84 and then 1.43, giving "1.43 MB/sec"; a value
    // still above base at prefix 8 stays large with the last prefix.
    while (value >= base && prefix < 8) {
        value = value * reciprocal;
        ++prefix;
    }
    std::ostringstream text;
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    text.imbue(std::locale::classic());
    text << std::fixed;
    // Values above 10 get one decimal, all others two: exactly 10 prints as "10.00".
    text.precision(static_cast<double>(value) > 10.0 ? 1 : 2);
    text << value << " " << kPrefixes[prefix] << unitText(units);
    return text.str();
}

}  // namespace zephyrant
