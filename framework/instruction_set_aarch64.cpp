// Vector instruction sets on aarch64: NEON (Advanced SIMD) where the kernel reports it in the
// auxiliary vector. Every aarch64 Linux system has it in practice, but the program runs its NEON
// kernels only on the kernel's word, as the x86 build does on CPUID's.
#include <sys/auxv.h>

#include "framework/instruction_set.h"

#ifndef HWCAP_ASIMD
#define HWCAP_ASIMD (1UL << 1)  // from the kernel's asm/hwcap.h, for C libraries that lack it
#endif

namespace zephyrant {

namespace {

std::vector<InstructionSet> detect() {
    std::vector<InstructionSet> sets;
    if ((getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0) sets.push_back(InstructionSet::kNEON);
    return sets;
}

}  // namespace

const std::vector<InstructionSet>& availableInstructionSets() {
    static const std::vector<InstructionSet> sets = detect();
    return sets;
}

}  // namespace zephyrant
