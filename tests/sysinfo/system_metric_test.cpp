// The metric catalogue: formatting, the one-time probe of every metric, unknown codes.
#include "sysinfo/system_metric.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sysinfo/base_system.h"

namespace zephyrant {
namespace {

struct FormatCase {
    unsigned long long value;
    SystemMetricTypeType kind;
    const char* text;
};

TEST(SystemMetricFormat, MatchesEveryExample) {
    // Frequencies step by 1000 and sizes by 1024. 1048470 bytes is 1023.9 KB, which rounds to
    // "1024 KB" and does not move up to MB. 1023 stays in bytes, and a count is always printed
    // whole.
    const FormatCase cases[] = {
        {8, kMetricCount, "8"},
        {1593000000ULL, kMetricFrequency, "1.59 GHz"},
        {0, kMetricFrequency, "0.00 Hz"},
        {8589934592ULL, kMetricSize, "8.00 GB"},
        {65536, kMetricSize, "64.0 KB"},
        {536870912ULL, kMetricSize, "512 MB"},
        {1023, kMetricSize, "1023 B"},
        {1024, kMetricSize, "1.00 KB"},
        {100, kMetricFrequency, "100.0 Hz"},
        {101, kMetricFrequency, "101 Hz"},
        {10, kMetricFrequency, "10.00 Hz"},
        {1048470, kMetricSize, "1024 KB"},
        {~0ULL, kMetricCount, "18446744073709551615"},
        {~0ULL, kMetricFrequency, "18.4 EHz"},
        {~0ULL, kMetricSize, "16.0 EB"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatMetric(c.value, c.kind), c.text) << c.value << " kind " << c.kind;
    }
}

// Answers every question with a recognisable value and counts the questions asked.
class CountingSystem : public BaseSystem {
public:
    // A blank processor keeps the real machine out of the base class.
    CountingSystem() : BaseSystem(Processor::blank()) {}
    // Counts deletions so a test can check that the cache frees the system it created.
    ~CountingSystem() override { ++destroyed; }

    // The counters are static so a test can read them after the cache has created and deleted its
    // instance; SetUp resets them.
    static std::map<std::string, int> calls;
    static std::vector<std::string> order;
    static int created;
    static int destroyed;

// A text probe returns its own name plus "-text", e.g. cpu gives "cpu-text", and records the call
// and its order.
#define TEXT_PROBE(fn) \
    std::string fn() override { ++calls[#fn]; order.push_back(#fn); return #fn "-text"; }
#define NUMBER_PROBE(fn, value) \
    unsigned long long fn() override { ++calls[#fn]; order.push_back(#fn); return value; }
    // The 13 text and 12 number overrides make 25 probes, one per catalogue code, which is the
    // count the first cache test expects.
    TEXT_PROBE(platform) TEXT_PROBE(compiler) TEXT_PROBE(os) TEXT_PROBE(model)
    TEXT_PROBE(motherboard) TEXT_PROBE(bios) TEXT_PROBE(system_load) TEXT_PROBE(cpu)
    TEXT_PROBE(cpuid) TEXT_PROBE(cpu_features) TEXT_PROBE(cpu_model) TEXT_PROBE(memory_type)
    TEXT_PROBE(display)
    NUMBER_PROBE(cpu_logical_count, 8) NUMBER_PROBE(cpu_core_count, 4)
    NUMBER_PROBE(cpu_physical_count, 1) NUMBER_PROBE(cpu_frequency, 1593000000ULL)
    NUMBER_PROBE(cpu_l1_inst_cache, 65536) NUMBER_PROBE(cpu_l1_data_cache, 32768)
    NUMBER_PROBE(cpu_l2_cache, 1048576) NUMBER_PROBE(cpu_l3_cache, 33554432)
    NUMBER_PROBE(bus_frequency, 100000000) NUMBER_PROBE(memory_size, 8589934592ULL)
    NUMBER_PROBE(memory_free, 536870912ULL) NUMBER_PROBE(simd, 1)
#undef TEXT_PROBE
#undef NUMBER_PROBE
};

std::map<std::string, int> CountingSystem::calls;
std::vector<std::string> CountingSystem::order;
int CountingSystem::created = 0;
int CountingSystem::destroyed = 0;

// The cache calls this to get the system it probes; created shows how many times it asked.
BaseSystem* countingFactory() {
    ++CountingSystem::created;
    return new CountingSystem();
}

class SystemMetricCacheTest : public testing::Test {
protected:
    // The counters are shared by every test, so they start each test at zero.
    void SetUp() override {
        CountingSystem::calls.clear();
        CountingSystem::order.clear();
        CountingSystem::created = 0;
        CountingSystem::destroyed = 0;
    }
};

TEST_F(SystemMetricCacheTest, FirstQueryOfAnyCodeProbesEveryMetricOnce) {
    SystemMetricCache cache(&countingFactory);
    // Even code 26, outside the catalogue, triggers the full probe, and it returns an empty value.
    EXPECT_EQ(cache.lookup(static_cast<SystemMetricType>(26)).value, "");
    EXPECT_EQ(CountingSystem::calls.size(), 25u);
    for (const auto& call : CountingSystem::calls) EXPECT_EQ(call.second, 1) << call.first;
    EXPECT_EQ(CountingSystem::created, 1);
    // The probed system is deleted straight after the single probe.
    EXPECT_EQ(CountingSystem::destroyed, 1);

    // Later lookups of every code, valid or not, reuse the stored answers and probe nothing again.
    for (int code = 0; code <= 26; ++code) cache.lookup(static_cast<SystemMetricType>(code));
    for (const auto& call : CountingSystem::calls) EXPECT_EQ(call.second, 1) << call.first;
    EXPECT_EQ(CountingSystem::created, 1);
}

TEST_F(SystemMetricCacheTest, ProbesInDescriptorTableOrder) {
    SystemMetricCache cache(&countingFactory);
    cache.lookup(kPlatform);
    // The probe order follows the descriptor table, not the order of the overrides: cpu_model and
    // cpu_features come after simd, and system_load comes last.
    const std::vector<std::string> expected = {
        "platform", "compiler", "os", "model", "motherboard", "bios", "cpu", "cpuid",
        "cpu_logical_count", "cpu_core_count", "cpu_physical_count", "cpu_frequency",
        "cpu_l1_inst_cache", "cpu_l1_data_cache", "cpu_l2_cache", "cpu_l3_cache", "bus_frequency",
        "memory_size", "memory_type", "memory_free", "display", "simd", "cpu_model",
        "cpu_features", "system_load"};
    EXPECT_EQ(CountingSystem::order, expected);
}

TEST_F(SystemMetricCacheTest, EntriesCarryNameFormattedValueAndNumber) {
    SystemMetricCache cache(&countingFactory);
    struct Expected {
        SystemMetricType code;
        const char* name;
        const char* value;
        unsigned long long ivalue;
    };
    // Text metrics carry ivalue 0, and numeric ones are formatted by kind: 33554432 as a size
    // gives "32.0 MB".
    const Expected rows[] = {
        {kPlatform, "Platform", "platform-text", 0},
        {kOperatingSystem, "Operating System", "os-text", 0},
        {kProcessor, "Processor", "cpu-text", 0},
        {kProcessorId, "Processor ID", "cpuid-text", 0},
        {kLogicalProcessors, "Logical Processors", "8", 8},
        {kProcessorFrequency, "Processor Frequency", "1.59 GHz", 1593000000ULL},
        {kL1InstructionCache, "L1 Instruction Cache", "64.0 KB", 65536},
        {kL3Cache, "L3 Cache", "32.0 MB", 33554432},
        {kMemory, "Memory", "8.00 GB", 8589934592ULL},
        {kSimd, "SIMD", "1", 1},
        {kBios, "BIOS", "bios-text", 0},
        {kProcessorModel, "Processor Model", "cpu_model-text", 0},
        {kProcessorCores, "Processor Cores", "4", 4},
        {kFreeMemory, "Free Memory", "512 MB", 536870912ULL},
        {kSystemLoad, "System Load", "system_load-text", 0},
    };
    for (const Expected& row : rows) {
        const MetricValue& value = cache.lookup(row.code);
        EXPECT_EQ(value.name, row.name);
        EXPECT_EQ(value.value, row.value) << row.name;
        EXPECT_EQ(value.ivalue, row.ivalue) << row.name;
    }
}

TEST(SystemMetric, CodesOutsideTheCatalogueAreEmpty) {
    // These calls go through the real system; codes 0 and 26 give empty text, an empty name and 0.
    for (SystemMetricType code : {static_cast<SystemMetricType>(0), static_cast<SystemMetricType>(26)}) {
        EXPECT_EQ(systemMetric(code), "");
        EXPECT_EQ(systemMetricName(code), "");
        EXPECT_EQ(systemMetricInteger(code), 0u);
    }
    EXPECT_EQ(systemMetricName(kSimd), "SIMD");
    EXPECT_EQ(systemMetricInteger(kPlatform), 0u);
    // A count metric's text is the plain decimal form of its integer.
    EXPECT_EQ(systemMetric(kLogicalProcessors), std::to_string(systemMetricInteger(kLogicalProcessors)));
}

}  // namespace
}  // namespace zephyrant
