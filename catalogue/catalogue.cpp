// The benchmark catalogue tables and the run-order containers built from them.
#include "catalogue/catalogue.h"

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
};

// Sections in run order, ended by a kNoSection row that the scans stop on; the four weights add up
// to 1.0 (0.35 + 0.35 + 0.2 + 0.1).
const SectionRow section_metadata[] = {
    {kIntegerSection, "Integer", 0.35f},
    {kFloatingPointSection, "Floating Point", 0.35f},
    {kMemorySection, "Memory", 0.2f},
    {kStreamSection, "Stream", 0.1f},
    {kNoSection, "", 0.0f},
};

// Run order within each section; a row belongs to the section whose code equals its own code
// divided by 100, so Stream Copy's 401 gives 4.
const BenchmarkRow benchmark_metadata[] = {
    {kBlowfish, "Blowfish"},
    {kTextCompress, "Text Compress"},
    {kTextDecompress, "Text Decompress"},
    {kImageCompress, "Image Compress"},
    {kImageDecompress, "Image Decompress"},
    {kLua, "Lua"},
    {kMandelbrot, "Mandelbrot"},
    {kDotProduct, "Dot Product"},
    {kLUDecomposition, "LU Decomposition"},
    {kPrimalityTest, "Primality Test"},
    {kSharpenImage, "Sharpen Image"},
    {kBlurImage, "Blur Image"},
    {kReadSequential, "Read Sequential"},
    {kWriteSequential, "Write Sequential"},
    {kStdlibAllocate, "Stdlib Allocate"},
    {kStdlibWrite, "Stdlib Write"},
    {kStdlibCopy, "Stdlib Copy"},
    {kStreamCopy, "Stream Copy"},
    {kStreamScale, "Stream Scale"},
    {kStreamAdd, "Stream Add"},
    {kStreamTriad, "Stream Triad"},
    {kNoBenchmark, ""},
};

// Returns the kNoBenchmark sentinel row when the code is absent, never null; asking for
// kNoBenchmark itself also lands there and reads as unknown.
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
    // Dot Product gets all four combinations of the two flags, Memory one form with both clear,
    // Stream two forms differing only in the last flag, and the rest two differing only in the
    // first.
    if (type == kDotProduct) {
        return {{type, false, false}, {type, true, false}, {type, false, true}, {type, true, true}};
    }
    if (section == kMemorySection) return {{type, false, false}};
    if (section == kStreamSection) return {{type, false, false}, {type, false, true}};
    return {{type, false, false}, {type, true, false}};
}

struct RunOrder {
    std::vector<SectionType> sections;
    std::map<SectionType, std::vector<BenchmarkType>> benchmarks;
    std::map<BenchmarkType, std::vector<Benchmark::Parameters>> instances;
};

RunOrder buildRunOrder() {
    RunOrder order;
    for (const SectionRow* section = section_metadata; section->type != kNoSection; ++section) {
        order.sections.push_back(section->type);
        for (const BenchmarkRow* row = benchmark_metadata; row->type != kNoBenchmark; ++row) {
            // A benchmark whose code divided by 100 matches no section row lands in none of the
            // containers, so instances() gives it an empty list.
            if (row->type / 100 != section->type) continue;
            // operator[] creates a section's list only when a benchmark matches, so a section with
            // no rows has no entry and benchmarks() falls back to the empty vector.
            order.benchmarks[section->type].push_back(row->type);
            order.instances[row->type] = instancesOf(row->type);
        }
    }
    return order;
}

// C++ initialises a function-local static once even when threads race to it.
const RunOrder& runOrder() {
    static const RunOrder order = buildRunOrder();
    return order;
}

template <typename Map>
const typename Map::mapped_type& findOrEmpty(const Map& map, typename Map::key_type key) {
    // One static empty value per map type: the reference returned for a missing key stays valid
    // like the stored ones, and the const map is never written as operator[] would.
    static const typename Map::mapped_type empty;
    const auto found = map.find(key);
    return found == map.end() ? empty : found->second;
}

}  // namespace

std::string Catalogue::benchmark_name(BenchmarkType type) {
    const BenchmarkRow* row = findBenchmark(type);
    return row->type == kNoBenchmark ? "Unknown Benchmark" : row->name;
}

std::string Catalogue::section_name(SectionType type) {
    const SectionRow* row = findSection(type);
    return row->type == kNoSection ? "Unknown Section" : row->name;
}

float Catalogue::section_weight(SectionType type) {
    const SectionRow* row = findSection(type);
    // No weight in the table is negative, so -1.0 cannot be mistaken for a real section's weight.
    return row->type == kNoSection ? -1.0f : row->weight;
}

const std::vector<SectionType>& Catalogue::sections() { return runOrder().sections; }

const std::vector<BenchmarkType>& Catalogue::benchmarks(SectionType section) {
    return findOrEmpty(runOrder().benchmarks, section);
}

const std::vector<Benchmark::Parameters>& Catalogue::instances(BenchmarkType type) {
    return findOrEmpty(runOrder().instances, type);
}

const std::map<BenchmarkType, std::vector<Benchmark::Parameters>>& Catalogue::instance_map() {
    return runOrder().instances;
}

}  // namespace zephyrant
