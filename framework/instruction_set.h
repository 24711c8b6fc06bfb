// Run-time choice of the vector instruction set for the vector kernels.
#pragma once

#include <vector>

namespace zephyrant {

enum class InstructionSet { kNone, kSSE2, kAVX2, kAVX512F, kNEON };

// "SSE2", "AVX2", "AVX-512F", "NEON", or "none".
const char* instructionSetName(InstructionSet set);
// Every vector instruction set this processor and operating system can run, weakest first.
const std::vector<InstructionSet>& availableInstructionSets();
// The strongest available set; kNone when the program has no vector kernels for this processor.
InstructionSet bestInstructionSet();

// One kernel per instruction set, as a function pointer of type Fn. Sets a platform does not
// build stay null. Workloads fill one of these per operation (in a per-architecture source) and
// pick best() once, outside any timed interval; tests call each available set.
template <typename Fn>
struct KernelSet {
    Fn sse2 = nullptr;
    Fn avx2 = nullptr;
    Fn avx512f = nullptr;
    Fn neon = nullptr;

    Fn forSet(InstructionSet set) const {
        switch (set) {
            case InstructionSet::kSSE2: return sse2;
            case InstructionSet::kAVX2: return avx2;
            case InstructionSet::kAVX512F: return avx512f;
            case InstructionSet::kNEON: return neon;
            default: return nullptr;
        }
    }
    // The kernel for the strongest available set that has one.
    Fn best() const {
        const std::vector<InstructionSet>& sets = availableInstructionSets();
        for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
            if (Fn kernel = forSet(*it)) return kernel;
        }
        return nullptr;
    }
};

}  // namespace zephyrant
