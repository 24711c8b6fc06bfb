// Processors without vector kernels in this program.
#include "framework/instruction_set.h"

namespace zephyrant {

const std::vector<InstructionSet>& availableInstructionSets() {
    static const std::vector<InstructionSet> sets;
    return sets;
}

}  // namespace zephyrant
