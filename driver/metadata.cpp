// The benchmark catalogue tables and the run-order containers built from them.
#include "driver/metadata.h"

#include "benchmark/blowfish.h"
#include "benchmark/bzip2.h"
#include "benchmark/convolution.h"
#include "benchmark/dot_product.h"
#include "benchmark/jpeg_compress.h"
#include "benchmark/jpeg_decompress.h"
#include "benchmark/lu.h"
#include "benchmark/lua.h"
#include "benchmark/mandelbrot.h"
#include "benchmark/memory.h"
#include "benchmark/memory_allocate.h"
#include "benchmark/memory_library.h"
#include "benchmark/prime/prime.h"
#include "benchmark/stream.h"

namespace zephyrant {
namespace {

struct SectionRow {
    SectionType type;
    const char* name;
    float weight;
};

struct BenchmarkRow {
    BenchmarkType type;
    const char* name;
    Factory factory;
};

const SectionRow section_metadata[] = {
    {kIntegerSection, "Integer", 0.35f},
    {kFloatingPointSection, "Floating Point", 0.35f},
    {kMemorySection, "Memory", 0.2f},
    {kStreamSection, "Stream", 0.1f},
    {kNoSection, "", 0.0f},
};

// A null factory marks a workload that is not part of this build; the driver passes over it.
const BenchmarkRow benchmark_metadata[] = {
    {kBlowfish, "Blowfish", &Blowfish::factory},
    {kTextCompress, "Text Compress", &BZip2::factory},
    {kTextDecompress, "Text Decompress", &BZip2::factory},
    {kImageCompress, "Image Compress", &JpegCompress::factory},
    {kImageDecompress, "Image Decompress", &JpegDecompress::factory},
    {kLua, "Lua", &Lua::factory},
    {kMandelbrot, "Mandelbrot", &Mandelbrot::factory},
    {kDotProduct, "Dot Product", &DotProduct::factory},
    {kLUDecomposition, "LU Decomposition", &LU::factory},
    {kPrimalityTest, "Primality Test", &Prime::factory},
    {kSharpenImage, "Sharpen Image", &Convolution::factory},
    {kBlurImage, "Blur Image", &Convolution::factory},
    {kReadSequential, "Read Sequential", &Memory::factory},
    {kWriteSequential, "Write Sequential", &Memory::factory},
    {kStdlibAllocate, "Stdlib Allocate", &MemoryAllocate::factory},
    {kStdlibWrite, "Stdlib Write", &MemoryLibrary::factory},
    {kStdlibCopy, "Stdlib Copy", &MemoryLibrary::factory},
    {kStreamCopy, "Stream Copy", &Stream::factory},
    {kStreamScale, "Stream Scale", &Stream::factory},
    {kStreamAdd, "Stream Add", &Stream::factory},
    {kStreamTriad, "Stream Triad", &Stream::factory},
    {kNoBenchmark, "", nullptr},
};

const BenchmarkRow* findBenchmark(BenchmarkType type) {
    const BenchmarkRow* row = benchmark_metadata;
    while (row->type != kNoBenchmark && row->type != type) ++row;
    return row;
}

const SectionRow* findSection(SectionType type) {
    const SectionRow* row = section_metadata;
    while (row->type != kNoSection && row->type != type) ++row;
    return row;
}

// The instance forms of one benchmark, in run order.
std::vector<Benchmark::Parameters> instancesOf(BenchmarkType type) {
    const int section = type / 100;
    if (type == kDotProduct) {
        return {{type, false, false}, {type, true, false}, {type, false, true}, {type, true, true}};
    }
    if (section == kMemorySection) return {{type, false, false}};
    if (section == kStreamSection) return {{type, false, false}, {type, false, true}};
    return {{type, false, false}, {type, true, false}};
}

}  // namespace

std::vector<SectionType> section_vector;
std::map<SectionType, std::vector<BenchmarkType>> section_benchmark_map;
std::map<BenchmarkType, std::vector<Benchmark::Parameters>> benchmark_parameter_map;

std::string Metadata::benchmark_name(BenchmarkType type) {
    const BenchmarkRow* row = findBenchmark(type);
    return row->type == kNoBenchmark ? "Unknown Benchmark" : row->name;
}

Factory Metadata::benchmark_factory(BenchmarkType type) { return findBenchmark(type)->factory; }

std::string Metadata::section_name(SectionType type) {
    const SectionRow* row = findSection(type);
    return row->type == kNoSection ? "Unknown Section" : row->name;
}

float Metadata::section_weight(SectionType type) {
    const SectionRow* row = findSection(type);
    return row->type == kNoSection ? -1.0f : row->weight;
}

void initialize_benchmark_section_data() {
    static bool done = false;
    if (done) return;
    for (const SectionRow* section = section_metadata; section->type != kNoSection; ++section) {
        section_vector.push_back(section->type);
        for (const BenchmarkRow* row = benchmark_metadata; row->type != kNoBenchmark; ++row) {
            if (row->type / 100 != section->type) continue;
            section_benchmark_map[section->type].push_back(row->type);
            benchmark_parameter_map[row->type] = instancesOf(row->type);
        }
    }
    done = true;
}

}  // namespace zephyrant
