// Vector instruction sets on aarch64: NEON is part of the architecture.
#include "framework/instruction_set.h"

namespace zephyrant {

const std::vector<InstructionSet>& availableInstructionSets() {
    static const std::vector<InstructionSet> sets = {InstructionSet::kNEON};
    return sets;
}

}  // namespace zephyrant
