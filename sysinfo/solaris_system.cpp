// Answers of the Solaris probe over the platform layer.
#include "sysinfo/solaris_system.h"

#include <set>

namespace zephyrant {

namespace {

const char kCpuModule[] = "cpu_info";

// Instance -1 and an empty name pick the first "cpu_info" kstat of any instance; it must be read
// before lookups because its statistics come from its data.
Kstat* firstCpu(KstatHandle* handle) {
    Kstat* kstat = handle->lookup(kCpuModule, -1, "");
    return kstat != nullptr && kstat->read() ? kstat : nullptr;
}

}  // namespace

SolarisSystem::SolarisSystem(std::unique_ptr<SolarisPlatform> platform, const Processor& processor)
    : BaseSystem(processor), platform(std::move(platform)), own(processor) {}

bool SolarisSystem::firstCpuString(const std::string& statistic, std::string* value) {
    // Each call opens and closes its own handle, so every answer reflects a fresh read and no
    // Kstat pointer outlives the handle that owns it.
    std::unique_ptr<KstatHandle> handle = platform->kstat_open();
    Kstat* kstat = handle ? firstCpu(handle.get()) : nullptr;
    return kstat != nullptr && kstat->lookup_string(statistic, value);
}

bool SolarisSystem::firstCpuInteger(const std::string& statistic, long long* value) {
    std::unique_ptr<KstatHandle> handle = platform->kstat_open();
    Kstat* kstat = handle ? firstCpu(handle.get()) : nullptr;
    return kstat != nullptr && kstat->lookup_integer(statistic, value);
}

std::string SolarisSystem::os() {
    UnameText info;
    if (!platform->uname(&info)) return BaseSystem::os();
    // The three uname fields are joined by single spaces.
    return info.sysname + " " + info.release + " " + info.machine;
}

std::string SolarisSystem::model() {
    std::string name;
    return platform->platform_name(&name) ? name : BaseSystem::model();
}

std::string SolarisSystem::motherboard() { return model(); }

std::string SolarisSystem::cpu() {
    std::string brand;
    return firstCpuString("brand", &brand) ? brand : BaseSystem::cpu();
}

std::string SolarisSystem::cpuid() {
    std::string implementation;
    return firstCpuString("implementation", &implementation) ? implementation : BaseSystem::cpuid();
}

std::string SolarisSystem::cpu_model() { return cpu(); }

unsigned long long SolarisSystem::cpu_logical_count() {
    std::unique_ptr<KstatHandle> handle = platform->kstat_open();
    unsigned long long count = 0;
    if (handle) {
        // Counts the cpu_info kstats in the chain, one per logical processor, without reading
        // them; with none found the base default answers.
        for (Kstat* kstat : handle->chain()) count += kstat->module() == kCpuModule ? 1 : 0;
    }
    return count > 0 ? count : BaseSystem::cpu_logical_count();
}

// No separate core count is probed: it reports the logical count.
unsigned long long SolarisSystem::cpu_core_count() { return cpu_logical_count(); }

unsigned long long SolarisSystem::cpu_physical_count() {
    std::unique_ptr<KstatHandle> handle = platform->kstat_open();
    // Collects distinct chip_id values: four cpu_info kstats with chip ids 0, 0, 1 and 1 give 2; a
    // kstat whose read or lookup fails adds nothing.
    std::set<long long> chips;
    long long chip = 0;
    for (Kstat* kstat : handle ? handle->chain() : std::vector<Kstat*>()) {
        if (kstat->module() != kCpuModule || !kstat->read()) continue;
        if (kstat->lookup_integer("chip_id", &chip)) chips.insert(chip);
    }
    return !chips.empty() ? chips.size() : BaseSystem::cpu_physical_count();
}

unsigned long long SolarisSystem::cpu_frequency() {
    long long megahertz = 0;
    // clock_MHz is in megahertz and is scaled to hertz: 1593 gives 1593000000; a missing or
    // non-positive value takes the base default.
    if (!firstCpuInteger("clock_MHz", &megahertz) || megahertz <= 0) return BaseSystem::cpu_frequency();
    return static_cast<unsigned long long>(megahertz) * 1000000ULL;
}

unsigned long long SolarisSystem::cpu_l1_inst_cache() { return own.l1InstructionCache; }
unsigned long long SolarisSystem::cpu_l1_data_cache() { return own.l1DataCache; }
unsigned long long SolarisSystem::cpu_l2_cache() { return own.l2Cache; }
unsigned long long SolarisSystem::cpu_l3_cache() { return own.l3Cache; }
// Neither is probed on Solaris; both report 0.
unsigned long long SolarisSystem::bus_frequency() { return 0; }
unsigned long long SolarisSystem::simd() { return 0; }

unsigned long long SolarisSystem::memory_size() {
    const long long pageSize = platform->page_size();
    const long long pages = platform->physical_pages();
    // sysconf reports -1 on failure, so any non-positive factor takes the base default; 8192-byte
    // pages times 262144 pages give 2147483648 bytes.
    if (pageSize <= 0 || pages <= 0) return BaseSystem::memory_size();
    return static_cast<unsigned long long>(pageSize) * static_cast<unsigned long long>(pages);
}

}  // namespace zephyrant
