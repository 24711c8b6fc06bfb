// The catalogue: lookups, sections, instance records and their run order.
#include "driver/metadata.h"

#include <gtest/gtest.h>

#include "driver/zephyrant_driver.h"

namespace zephyrant {
namespace {

// Weights are floats and are compared exactly against float literals, so a double literal such as
// 0.35 would not match.
TEST(MetadataTest, NamesAndWeightsOfTheCatalogue) {
    EXPECT_EQ("Blowfish", Catalogue::benchmark_name(kBlowfish));
    EXPECT_EQ("Lua", Catalogue::benchmark_name(kLua));
    EXPECT_EQ("Stdlib Allocate", Catalogue::benchmark_name(kStdlibAllocate));
    EXPECT_EQ("Stream Triad", Catalogue::benchmark_name(kStreamTriad));
    EXPECT_EQ("Floating Point", Catalogue::section_name(kFloatingPointSection));
    EXPECT_EQ(0.35f, Catalogue::section_weight(kIntegerSection));
    EXPECT_EQ(0.2f, Catalogue::section_weight(kMemorySection));
    EXPECT_EQ(0.1f, Catalogue::section_weight(kStreamSection));
}

TEST(MetadataTest, CodesOutsideTheCatalogueAreNotFound) {
    // These codes are outside the catalogue and get both the fallback name and a null factory.
    for (int code : {106, 0, 999, 303, 305}) {
        const BenchmarkType type = static_cast<BenchmarkType>(code);
        EXPECT_EQ("Unknown Benchmark", Catalogue::benchmark_name(type)) << code;
        EXPECT_EQ(nullptr, Metadata::benchmark_factory(type)) << code;
    }
    // Section codes 0 and 5 lie outside the four sections; they get the fallback name and the
    // weight -1.
    for (int code : {0, 5}) {
        const SectionType type = static_cast<SectionType>(code);
        EXPECT_EQ("Unknown Section", Catalogue::section_name(type));
        EXPECT_EQ(-1.0f, Catalogue::section_weight(type));
    }
}

// Adds up the instance records of every benchmark that the catalogue lists under the section.
int instancesIn(SectionType section) {
    int count = 0;
    for (BenchmarkType type : Catalogue::benchmarks(section)) {
        count += static_cast<int>(Catalogue::instances(type).size());
    }
    return count;
}

TEST(MetadataTest, ThirtyNineInstancesInRunOrder) {
    OutputFilter filter;
    ZephyrantDriver first(&filter);
    ZephyrantDriver second(&filter);  // must not add anything again
    const std::vector<SectionType> sections = {kIntegerSection, kFloatingPointSection,
                                               kMemorySection, kStreamSection};
    EXPECT_EQ(sections, Catalogue::sections());
    EXPECT_EQ(21u, Catalogue::instance_map().size());
    // The per-section counts 12 + 14 + 5 + 8 = 39 match the record count checked in the baseline
    // tests.
    EXPECT_EQ(12, instancesIn(kIntegerSection));
    EXPECT_EQ(14, instancesIn(kFloatingPointSection));
    EXPECT_EQ(5, instancesIn(kMemorySection));
    EXPECT_EQ(8, instancesIn(kStreamSection));
    const std::vector<BenchmarkType> integer = {kBlowfish,      kTextCompress,    kTextDecompress,
                                                kImageCompress, kImageDecompress, kLua};
    EXPECT_EQ(integer, Catalogue::benchmarks(kIntegerSection));
    EXPECT_EQ(4u, Catalogue::benchmarks(kStreamSection).size());
}

TEST(MetadataTest, InstanceFormsPerBenchmark) {
    typedef std::vector<std::pair<bool, bool>> Forms;
    auto formsOf = [](BenchmarkType type) {
        Forms forms;
        for (const Benchmark::Parameters& record : Catalogue::instances(type)) {
            EXPECT_EQ(type, record.type);
            forms.push_back({record.multithreaded, record.simd});
        }
        return forms;
    };
    // Forms are listed as (multi-threaded, SIMD) pairs. Order matters: scalar comes before SIMD,
    // and single-threaded before multi-threaded within each.
    EXPECT_EQ((Forms{{false, false}, {true, false}, {false, true}, {true, true}}),
              formsOf(kDotProduct));
    EXPECT_EQ((Forms{{false, false}, {true, false}}), formsOf(kBlurImage));
    EXPECT_EQ((Forms{{false, false}}), formsOf(kStdlibCopy));
    // Stream Add has only single-threaded forms, which is why a multi-threaded-only run leaves the
    // stream section empty.
    EXPECT_EQ((Forms{{false, false}, {false, true}}), formsOf(kStreamAdd));
}

}  // namespace
}  // namespace zephyrant
