// The metric catalogue: descriptor table, the process-wide cache and value formatting.
#include "sysinfo/system_metric.h"

#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>

#include "document/document_text.h"
#include "sysinfo/base_system.h"

namespace zephyrant {

namespace {

// One catalogue row: text rows set only the string getter and other kinds only the number getter,
// and probe() picks which one by kind.
struct MetricDescriptor {
    SystemMetricType code;
    SystemMetricTypeType kind;
    const char* name;
    std::string (BaseSystem::*text)();
    unsigned long long (BaseSystem::*number)();
};

// In probe order; the row with code 0 ends the table.
const MetricDescriptor kDescriptors[] = {
    {kPlatform, kMetricText, "Platform", &BaseSystem::platform, nullptr},
    {kCompiler, kMetricText, "Compiler", &BaseSystem::compiler, nullptr},
    {kOperatingSystem, kMetricText, "Operating System", &BaseSystem::os, nullptr},
    {kModel, kMetricText, "Model", &BaseSystem::model, nullptr},
    {kMotherboard, kMetricText, "Motherboard", &BaseSystem::motherboard, nullptr},
    {kBios, kMetricText, "BIOS", &BaseSystem::bios, nullptr},
    {kProcessor, kMetricText, "Processor", &BaseSystem::cpu, nullptr},
    {kProcessorId, kMetricText, "Processor ID", &BaseSystem::cpuid, nullptr},
    {kLogicalProcessors, kMetricCount, "Logical Processors", nullptr, &BaseSystem::cpu_logical_count},
    {kProcessorCores, kMetricCount, "Processor Cores", nullptr, &BaseSystem::cpu_core_count},
    {kPhysicalProcessors, kMetricCount, "Physical Processors", nullptr, &BaseSystem::cpu_physical_count},
    {kProcessorFrequency, kMetricFrequency, "Processor Frequency", nullptr, &BaseSystem::cpu_frequency},
    {kL1InstructionCache, kMetricSize, "L1 Instruction Cache", nullptr, &BaseSystem::cpu_l1_inst_cache},
    {kL1DataCache, kMetricSize, "L1 Data Cache", nullptr, &BaseSystem::cpu_l1_data_cache},
    {kL2Cache, kMetricSize, "L2 Cache", nullptr, &BaseSystem::cpu_l2_cache},
    {kL3Cache, kMetricSize, "L3 Cache", nullptr, &BaseSystem::cpu_l3_cache},
    {kBusFrequency, kMetricFrequency, "Bus Frequency", nullptr, &BaseSystem::bus_frequency},
    {kMemory, kMetricSize, "Memory", nullptr, &BaseSystem::memory_size},
    {kMemoryType, kMetricText, "Memory Type", &BaseSystem::memory_type, nullptr},
    {kFreeMemory, kMetricSize, "Free Memory", nullptr, &BaseSystem::memory_free},
    {kDisplay, kMetricText, "Display", &BaseSystem::display, nullptr},
    {kSimd, kMetricCount, "SIMD", nullptr, &BaseSystem::simd},
    {kProcessorModel, kMetricText, "Processor Model", &BaseSystem::cpu_model, nullptr},
    {kProcessorFeatures, kMetricText, "Processor Features", &BaseSystem::cpu_features, nullptr},
    {kSystemLoad, kMetricText, "System Load", &BaseSystem::system_load, nullptr},
    {kNoMetric, kMetricText, "", nullptr, nullptr},
};

// Indexed by how many times the value was divided by the base, from none up to eight.
const char* const kPrefixes[] = {"", "K", "M", "G", "T", "P", "E", "Z", "Y"};
const int kPrefixCount = sizeof(kPrefixes) / sizeof(kPrefixes[0]);

// Calls the row's getter through its member pointer, so the platform subclass's overrides answer;
// text rows keep ivalue at 0, number rows keep the raw number and its formatted text.
MetricValue probe(BaseSystem* system, const MetricDescriptor& row) {
    MetricValue value;
    value.name = row.name;
    if (row.kind == kMetricText) {
        // Firmware and system files may hold any bytes; the document must carry them unchanged.
        value.value = documentText((system->*row.text)());
        return value;
    }
    value.ivalue = (system->*row.number)();
    value.value = formatMetric(value.ivalue, row.kind);
    return value;
}

// Probed while the static is initialised, which C++ does once even when threads race to it;
// every lookup afterwards only reads.
SystemMetricCache& processCache() {
    // The lambda builds a cache and fills it, and the filled copy initialises the static.
    static SystemMetricCache cache = [] {
        SystemMetricCache probed(&system_factory);
        // kNoMetric is not stored, so this lookup returns the empty entry; it only forces the
        // fill.
        probed.lookup(kNoMetric);
        return probed;
    }();
    return cache;
}

}  // namespace

void SystemMetricCache::fill() {
    // One probe object serves the whole fill and is deleted when it ends.
    std::unique_ptr<BaseSystem> system(factory());
    // Rows are probed in table order until the sentinel with code kNoMetric.
    for (const MetricDescriptor* row = kDescriptors; row->code != kNoMetric; ++row) {
        values[row->code] = probe(system.get(), *row);
    }
    // Set only after every row is probed, so a fill that throws leaves the cache unfilled and the
    // next lookup probes again.
    filled = true;
}

const MetricValue& SystemMetricCache::lookup(SystemMetricType code) {
    // The shared empty entry returned for kNoMetric and for any code without a row: name and value
    // "" and number 0.
    static const MetricValue unknown;
    if (!filled) fill();
    const auto found = values.find(code);
    return found == values.end() ? unknown : found->second;
}

std::string formatMetric(unsigned long long value, SystemMetricTypeType kind) {
    std::ostringstream text;
    // The classic locale keeps the decimal point a "." and adds no digit grouping whatever the
    // global locale is.
    text.imbue(std::locale::classic());
    if (kind == kMetricCount) {
        text << value;
        return text.str();
    }
    // Sizes step by 1024 and frequencies by 1000; counts were returned above unscaled. For 1048576
    // B two divisions leave 1.0 with prefix "M", printed as "1.00 MB".
    const double base = kind == kMetricSize ? 1024.0 : 1000.0;
    double x = static_cast<double>(value);
    int prefix = 0;
    // The loop stops at the last prefix, so the index never runs past the table.
    while (x >= base && prefix < kPrefixCount - 1) {
        x = x * (1.0 / base);
        ++prefix;
    }
    // Fewer decimals as the scaled number grows: over 100 none, over 10 one, otherwise two; 512 B
    // stays unscaled and prints as "512 B".
    const int decimals = x > 100 ? 0 : x > 10 ? 1 : 2;
    const char* unit = kind == kMetricFrequency ? "Hz" : kind == kMetricSize ? "B" : "";
    text << std::fixed << std::setprecision(decimals) << x << " " << kPrefixes[prefix] << unit;
    return text.str();
}

// Each of these goes through the process-wide cache, so only the first call in the process probes
// the machine.
std::string systemMetric(SystemMetricType code) { return processCache().lookup(code).value; }

std::string systemMetricName(SystemMetricType code) { return processCache().lookup(code).name; }

unsigned long long systemMetricInteger(SystemMetricType code) { return processCache().lookup(code).ivalue; }

}  // namespace zephyrant
