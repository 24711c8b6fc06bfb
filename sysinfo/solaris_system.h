// The probe of Solaris: processor answers from kstat module "cpu_info", the rest from sysinfo,
// sysconf and uname; where the platform gives no answer, the BaseSystem default.
#pragma once

#include <memory>

#include "sysinfo/base_system.h"
#include "sysinfo/solaris_platform.h"

namespace zephyrant {

class SolarisSystem : public BaseSystem {
public:
    // processor serves as the base record and as this probe's own record of cache sizes.
    SolarisSystem(std::unique_ptr<SolarisPlatform> platform, const Processor& processor);

    std::string os() override;
    std::string model() override;
    std::string motherboard() override;
    std::string cpu() override;
    std::string cpuid() override;
    std::string cpu_model() override;
    unsigned long long cpu_logical_count() override;
    unsigned long long cpu_core_count() override;
    unsigned long long cpu_physical_count() override;
    unsigned long long cpu_frequency() override;
    unsigned long long cpu_l1_inst_cache() override;
    unsigned long long cpu_l1_data_cache() override;
    unsigned long long cpu_l2_cache() override;
    unsigned long long cpu_l3_cache() override;
    unsigned long long bus_frequency() override;
    unsigned long long memory_size() override;
    unsigned long long simd() override;

private:
    // The named string of the first "cpu_info" kstat, read through a handle of its own.
    bool firstCpuString(const std::string& statistic, std::string* value);
    bool firstCpuInteger(const std::string& statistic, long long* value);

    std::unique_ptr<SolarisPlatform> platform;
    Processor own;
};

}  // namespace zephyrant
