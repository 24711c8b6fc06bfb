// Processor identification on aarch64 from /proc/cpuinfo; where that text names no processor (a
// restricted /proc, user-mode emulation) from MIDR_EL1, which the kernel lets user space read
// when it sets HWCAP_CPUID.
#include <sys/auxv.h>

#include <cstdio>

#include "sysinfo/cpu_identity.h"
#include "sysinfo/processor.h"

#ifndef HWCAP_CPUID
#define HWCAP_CPUID (1UL << 11)  // from the kernel's asm/hwcap.h, for C libraries that lack it
#endif

namespace zephyrant {

namespace {

// MIDR_EL1 of the processor this thread runs on, in the words of /proc/cpuinfo; "" when the
// kernel does not emulate the read (it would end the process with SIGILL).
std::string midrAsCpuinfo() {
    if ((getauxval(AT_HWCAP) & HWCAP_CPUID) == 0) return "";
    unsigned long midr = 0;
    asm volatile("mrs %0, midr_el1" : "=r"(midr));
    char text[160];
    std::snprintf(text, sizeof(text),
                  "CPU implementer\t: 0x%02lx\nCPU architecture: 8\nCPU variant\t: 0x%lx\n"
                  "CPU part\t: 0x%03lx\nCPU revision\t: %lu\n",
                  (midr >> 24) & 0xFF, (midr >> 20) & 0xF, (midr >> 4) & 0xFFF, midr & 0xF);
    return text;
}

ArmIdentity readIdentity(const FileReader& files) {
    std::string cpuinfo;
    files.read("/proc/cpuinfo", &cpuinfo);
    ArmIdentity identity = parseArmCpuinfo(cpuinfo);
    if (!identity.id.empty() || &files != &systemFileReader()) return identity;
    ArmIdentity fromRegister = parseArmCpuinfo(midrAsCpuinfo());
    fromRegister.features = identity.features;
    return fromRegister;
}

}  // namespace

std::string get_processor_vendor_string(const FileReader& files) { return readIdentity(files).vendorString; }
std::string get_processor_id(const FileReader& files) { return readIdentity(files).id; }
std::string get_processor_brand(const FileReader& files) { return readIdentity(files).brand; }
std::string get_processor_name(const FileReader& files) { return readIdentity(files).name; }
unsigned long long get_processor_clock() { return 0; }
std::string get_processor_features(const FileReader& files) { return readIdentity(files).features; }

}  // namespace zephyrant
