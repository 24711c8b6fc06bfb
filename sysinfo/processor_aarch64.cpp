// Processor identification on aarch64 from /proc/cpuinfo (user space cannot read MIDR itself).
#include "sysinfo/cpu_identity.h"
#include "sysinfo/processor.h"

namespace zephyrant {

namespace {

ArmIdentity readIdentity(const FileReader& files) {
    std::string cpuinfo;
    files.read("/proc/cpuinfo", &cpuinfo);
    return parseArmCpuinfo(cpuinfo);
}

}  // namespace

std::string get_processor_vendor_string(const FileReader& files) { return readIdentity(files).vendorString; }
std::string get_processor_id(const FileReader& files) { return readIdentity(files).id; }
std::string get_processor_brand(const FileReader& files) { return readIdentity(files).brand; }
std::string get_processor_name(const FileReader& files) { return readIdentity(files).name; }
unsigned long long get_processor_clock() { return 0; }
std::string get_processor_features(const FileReader& files) { return readIdentity(files).features; }

}  // namespace zephyrant
