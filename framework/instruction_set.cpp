// Names of the vector instruction sets and the choice of the strongest one.
#include "framework/instruction_set.h"

namespace zephyrant {

const char* instructionSetName(InstructionSet set) {
    switch (set) {
        case InstructionSet::kSSE2: return "SSE2";
        case InstructionSet::kAVX2: return "AVX2";
        case InstructionSet::kAVX512F: return "AVX-512F";
        case InstructionSet::kNEON: return "NEON";
        default: return "none";
    }
}

InstructionSet bestInstructionSet() {
    const std::vector<InstructionSet>& sets = availableInstructionSets();
    return sets.empty() ? InstructionSet::kNone : sets.back();
}

}  // namespace zephyrant
