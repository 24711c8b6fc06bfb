// The probe of Linux: /proc, /sys and /etc/os-release read through a FileReader, the SMBIOS
// table where it is readable, and the processor record gathered for this architecture.
#pragma once

#include "sysinfo/base_system.h"
#include "sysinfo/file_reader.h"
#include "sysinfo/smbios.h"

namespace zephyrant {

class LinuxSystem : public BaseSystem {
public:
    // files must outlive the probe; smbios may be null (no readable table).
    LinuxSystem(const FileReader& files, const SMBIOS* smbios);

    std::string os() override;
    std::string model() override;
    std::string motherboard() override;
    std::string bios() override;
    std::string system_load() override;
    std::string cpu_features() override;
    unsigned long long bus_frequency() override;
    unsigned long long memory_size() override;
    std::string memory_type() override;
    unsigned long long memory_free() override;
    unsigned long long simd() override;

private:
    std::string dmi(const std::string& name) const;
    std::string deviceTreeModel() const;
    std::string kernelText() const;
    bool meminfo(const std::string& key, unsigned long long* bytes) const;

    const FileReader& files;
    const SMBIOS* smbios;
};

}  // namespace zephyrant
