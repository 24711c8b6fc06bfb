// Turning raw processor identification (CPUID words, /proc/cpuinfo text) into the record's texts;
// pure functions, so every architecture's decoding is tested on every machine.
#pragma once

#include <string>

namespace zephyrant {

// "Family F Model M Stepping S" from CPUID leaf 1 EAX, with the extended family and model
// folded in as the x86 manuals define.
std::string x86SignatureText(unsigned eax);
// The brand without trademark marks, the word "CPU" and the "@ clock" tail, spaces collapsed:
// "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz" gives "Intel Core i7-8700".
std::string processorNameFromBrand(const std::string& brand);
// The "@ 3.20GHz" (or MHz) tail of a brand string in Hz; 0 when there is none.
unsigned long long clockFromBrand(const std::string& brand);

struct ArmIdentity {
    std::string vendorString;  // implementer name, e.g. "ARM"
    std::string id;            // "Implementer 0x41 Variant 0x3 Part 0xd0c Revision 1"
    std::string brand;         // "model name" when given, else vendor and part, e.g. "ARM Neoverse-N1"
    std::string name;          // the part, e.g. "Neoverse-N1"
    std::string features;      // "NEON AES SHA2 ..." from the "Features" line
};
// The first processor's identity from aarch64 /proc/cpuinfo text; empty fields when absent.
ArmIdentity parseArmCpuinfo(const std::string& cpuinfo);

}  // namespace zephyrant
