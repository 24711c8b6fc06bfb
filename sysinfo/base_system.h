// The system probe interface: one answer per metric, with platform-neutral defaults.
#pragma once

#include <string>

#include "sysinfo/processor.h"

namespace zephyrant {

class BaseSystem {
public:
    // Gathers this machine's processor record.
    BaseSystem();
    // Answers from a record gathered elsewhere (probes of other platforms, tests).
    explicit BaseSystem(const Processor& processor);
    virtual ~BaseSystem() = default;

    virtual std::string platform();
    virtual std::string compiler();
    virtual std::string os();
    virtual std::string model();
    virtual std::string motherboard();
    virtual std::string bios();
    virtual std::string system_load();
    virtual std::string cpu();
    virtual std::string cpuid();
    virtual std::string cpu_features();
    virtual std::string cpu_model();
    virtual unsigned long long cpu_logical_count();
    virtual unsigned long long cpu_core_count();
    virtual unsigned long long cpu_physical_count();
    virtual unsigned long long cpu_frequency();
    virtual unsigned long long cpu_l1_inst_cache();
    virtual unsigned long long cpu_l1_data_cache();
    virtual unsigned long long cpu_l2_cache();
    virtual unsigned long long cpu_l3_cache();
    // Number answers of all ones mean "unavailable".
    virtual unsigned long long bus_frequency();
    virtual unsigned long long memory_size();
    virtual std::string memory_type();
    virtual unsigned long long memory_free();
    virtual std::string display();
    virtual unsigned long long simd();

protected:
    const Processor& processor() const { return record; }

private:
    Processor record;
};

// The probe for the platform the program was built for; the caller owns it (per platform).
BaseSystem* system_factory();

// "<OS> <architecture> (<bits>-bit)" of the build, e.g. "Linux x86 (64-bit)".
std::string buildPlatformText();
// The compiler that built the program and its version, e.g. "GCC 12.2.0".
std::string buildCompilerText();

}  // namespace zephyrant
