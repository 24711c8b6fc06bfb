// The platform-neutral answers of the system probe.
#include "sysinfo/base_system.h"

#include "sysinfo/smbios.h"

namespace zephyrant {

namespace {

// All ones, the value the header names "unavailable"; the number metrics this base class has no
// source for (bus_frequency, memory_size, memory_free, simd) return it.
const unsigned long long kUnavailable = ~0ULL;

// Predefined macros choose the name at compile time, so it names the OS the program was built for,
// not the one it runs on.
const char* buildOsName() {
#if defined(__linux__)
    return "Linux";
#elif defined(__sun)
    return "Solaris";
#else
    return "Unknown";
#endif
}

// Also fixed at build time; the 32- and 64-bit members of each family share one name, and
// buildPlatformText adds the width separately.
const char* buildArchitectureName() {
#if defined(__x86_64__) || defined(__i386__)
    return "x86";
#elif defined(__aarch64__) || defined(__arm__)
    return "ARM";
#elif defined(__sparc)
    return "SPARC";
#elif defined(__powerpc__) || defined(__powerpc64__)
    return "PowerPC";
#else
    return "Unknown";
#endif
}

}  // namespace

// The bit count is the pointer width: an 8-byte pointer gives 8 * 8 = 64, so an aarch64 Linux
// build reads "Linux ARM (64-bit)".
std::string buildPlatformText() {
    return std::string(buildOsName()) + " " + buildArchitectureName() + " (" +
           std::to_string(sizeof(void*) * 8) + "-bit)";
}

// Clang is tested first because it also defines __GNUC__ and would otherwise be reported as GCC.
std::string buildCompilerText() {
#if defined(__clang__)
    return "Clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
           std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
           std::to_string(__GNUC_PATCHLEVEL__);
#else
    return "Unknown compiler";
#endif
}

BaseSystem::BaseSystem() : record() {}
BaseSystem::BaseSystem(const Processor& processor) : record(processor) {}

// Platform and compiler describe the build itself, not the machine, so no probe of the system is
// needed.
std::string BaseSystem::platform() { return buildPlatformText(); }
std::string BaseSystem::compiler() { return buildCompilerText(); }
// Each "N/A" text here is a platform-neutral default; the methods are virtual, so a platform's
// probe may answer instead.
std::string BaseSystem::os() { return "N/A"; }
std::string BaseSystem::model() { return "N/A"; }
std::string BaseSystem::motherboard() { return "N/A"; }

// This joins the SMBIOS vendor and version with one space when fetch_smbios gives a record, and
// returns "N/A" when it gives null.
std::string BaseSystem::bios() {
    const SMBIOS* smbios = fetch_smbios();
    return smbios != nullptr ? smbios->biosVendor + " " + smbios->biosVersion : "N/A";
}

std::string BaseSystem::system_load() { return "N/A"; }
// The processor answers are read straight from the record: cpu is its brand, cpuid its id and
// cpu_model its name.
std::string BaseSystem::cpu() { return record.get_brand(); }
std::string BaseSystem::cpuid() { return record.get_id(); }
std::string BaseSystem::cpu_features() { return "n/a"; }
std::string BaseSystem::cpu_model() { return record.get_name(); }
// The counts, clock and cache sizes are the record's fields, passed through unchanged in whatever
// units the record holds.
unsigned long long BaseSystem::cpu_logical_count() { return record.logicalCount; }
unsigned long long BaseSystem::cpu_core_count() { return record.coreCount; }
unsigned long long BaseSystem::cpu_physical_count() { return record.physicalCount; }
unsigned long long BaseSystem::cpu_frequency() { return record.frequency; }
unsigned long long BaseSystem::cpu_l1_inst_cache() { return record.l1InstructionCache; }
unsigned long long BaseSystem::cpu_l1_data_cache() { return record.l1DataCache; }
unsigned long long BaseSystem::cpu_l2_cache() { return record.l2Cache; }
unsigned long long BaseSystem::cpu_l3_cache() { return record.l3Cache; }
unsigned long long BaseSystem::bus_frequency() { return kUnavailable; }
unsigned long long BaseSystem::memory_size() { return kUnavailable; }
std::string BaseSystem::memory_type() { return "N/A"; }
unsigned long long BaseSystem::memory_free() { return kUnavailable; }
std::string BaseSystem::display() { return "N/A"; }
unsigned long long BaseSystem::simd() { return kUnavailable; }

}  // namespace zephyrant
