// Processor identification on x86 from CPUID: vendor, signature, brand, clock and features.
#include <cpuid.h>

#include <cstring>

#include "sysinfo/cpu_identity.h"
#include "sysinfo/linux_files.h"
#include "sysinfo/processor.h"

namespace zephyrant {

namespace {

struct Registers {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// false when the processor does not have the leaf.
bool cpuid(unsigned leaf, Registers* r) { return __get_cpuid(leaf, &r->eax, &r->ebx, &r->ecx, &r->edx) != 0; }

std::string brandString() {
    Registers top;
    // Leaf 80000000h gives the highest extended leaf; the brand needs 80000002h to 80000004h.
    if (!cpuid(0x80000000U, &top) || top.eax < 0x80000004U) return "";
    // Three leaves of 16 bytes give 48 characters; the 49th byte stays 0 as terminator.
    char text[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        Registers r;
        cpuid(0x80000002U + leaf, &r);
        const unsigned words[4] = {r.eax, r.ebx, r.ecx, r.edx};
        // x86 is little-endian, so copying the registers in EAX, EBX, ECX, EDX order lays the
        // characters out in reading order; trimmed later drops padding spaces and NULs.
        std::memcpy(text + 16 * leaf, words, 16);
    }
    return trimmed(text);
}

// Names are separated by single spaces with none leading, e.g. "SSE2 SSE3".
void appendIf(bool present, const char* name, std::string* names) {
    if (!present) return;
    if (!names->empty()) names->push_back(' ');
    names->append(name);
}

}  // namespace

std::string get_processor_vendor_string(const FileReader&) {
    Registers r;
    if (!cpuid(0, &r)) return "";
    char text[13] = {};
    // The vendor string is stored in EBX, EDX, ECX order, e.g. "Genu", "ineI", "ntel"; text keeps
    // a 13th zero byte as terminator.
    const unsigned words[3] = {r.ebx, r.edx, r.ecx};
    std::memcpy(text, words, 12);
    return text;
}

std::string get_processor_id(const FileReader&) {
    Registers r;
    // Leaf 1 EAX holds the family, model and stepping signature.
    return cpuid(1, &r) ? x86SignatureText(r.eax) : "";
}

std::string get_processor_brand(const FileReader&) { return brandString(); }

std::string get_processor_name(const FileReader&) { return processorNameFromBrand(brandString()); }

// Leaf 16h gives the base clock in MHz where the processor has it; else the brand string's.
unsigned long long get_processor_clock() {
    Registers top;
    Registers clock;
    // Leaf 16h is queried only when leaf 0 reports it as available; its EAX low 16 bits give the
    // base clock in MHz, 3600 becoming 3600000000 Hz, and 0 means not reported.
    if (cpuid(0, &top) && top.eax >= 0x16 && cpuid(0x16, &clock) && (clock.eax & 0xFFFF) != 0) {
        return static_cast<unsigned long long>(clock.eax & 0xFFFF) * 1000000ULL;
    }
    return clockFromBrand(brandString());
}

// libgcc's checks include the operating system's support for the AVX register state.
std::string get_processor_features(const FileReader&) {
    // Fills the data __builtin_cpu_supports reads, needed when this can run before static
    // constructors have done it.
    __builtin_cpu_init();
    std::string names;
    appendIf(__builtin_cpu_supports("sse2"), "SSE2", &names);
    appendIf(__builtin_cpu_supports("sse3"), "SSE3", &names);
    appendIf(__builtin_cpu_supports("ssse3"), "SSSE3", &names);
    appendIf(__builtin_cpu_supports("sse4.1"), "SSE4.1", &names);
    appendIf(__builtin_cpu_supports("sse4.2"), "SSE4.2", &names);
    appendIf(__builtin_cpu_supports("avx"), "AVX", &names);
    appendIf(__builtin_cpu_supports("avx2"), "AVX2", &names);
    appendIf(__builtin_cpu_supports("fma"), "FMA", &names);
    appendIf(__builtin_cpu_supports("avx512f"), "AVX-512F", &names);
    appendIf(__builtin_cpu_supports("aes"), "AES", &names);
    appendIf(__builtin_cpu_supports("pclmul"), "PCLMUL", &names);
    appendIf(__builtin_cpu_supports("popcnt"), "POPCNT", &names);
    appendIf(__builtin_cpu_supports("bmi"), "BMI1", &names);
    appendIf(__builtin_cpu_supports("bmi2"), "BMI2", &names);
    return names;
}

}  // namespace zephyrant
