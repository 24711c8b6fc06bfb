// Vector instruction sets on x86-64: SSE2 always; AVX2 with FMA and AVX-512F when the processor
// has them and the operating system saves their registers (libgcc checks both).
#include "framework/instruction_set.h"

namespace zephyrant {

namespace {

std::vector<InstructionSet> detect() {
    __builtin_cpu_init();
    std::vector<InstructionSet> sets = {InstructionSet::kSSE2};
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (avx2) sets.push_back(InstructionSet::kAVX2);
    if (avx2 && __builtin_cpu_supports("avx512f")) sets.push_back(InstructionSet::kAVX512F);
    return sets;
}

}  // namespace

const std::vector<InstructionSet>& availableInstructionSets() {
    static const std::vector<InstructionSet> sets = detect();
    return sets;
}

}  // namespace zephyrant
