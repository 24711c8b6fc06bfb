// The catalogue's enumerations: benchmark, section and unit codes.
#pragma once

#include <cstdint>

namespace zephyrant {

// Benchmark codes; the hundreds digit is the section.
enum BenchmarkType : std::int32_t {
    kNoBenchmark = 0,
    kBlowfish = 101,
    kTextCompress = 102,
    kTextDecompress = 103,
    kImageCompress = 104,
    kImageDecompress = 105,
    kLua = 107,
    kMandelbrot = 201,
    kDotProduct = 202,
    kLUDecomposition = 203,
    kPrimalityTest = 204,
    kSharpenImage = 205,
    kBlurImage = 206,
    // Codes within a section are not consecutive: 301, 303, 305 and 106 have no name here.
    kReadSequential = 302,
    kWriteSequential = 304,
    kStdlibAllocate = 306,
    kStdlibWrite = 307,
    kStdlibCopy = 308,
    kStreamCopy = 401,
    kStreamScale = 402,
    kStreamAdd = 403,
    kStreamTriad = 404,
};

// Section values equal the hundreds digit of the benchmark codes: kMemorySection, 3, holds codes
// 302 to 308.
enum SectionType : std::int32_t {
    kNoSection = 0,
    kIntegerSection = 1,
    kFloatingPointSection = 2,
    kMemorySection = 3,
    kStreamSection = 4,
};

// Unit codes have gaps (3 and 5 to 8), so a number cast to this type may hold an unnamed value,
// which unitText maps to empty text.
enum BenchmarkUnit : std::int32_t {
    kNoUnit = 0,
    kFlops = 1,
    kBytesPerSecond = 2,
    kAllocationsPerSecond = 4,
    kPixelsPerSecond = 9,
    kNodesPerSecond = 10,
};

}  // namespace zephyrant
