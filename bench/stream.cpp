// Stream kernels on one thread and the workload's 4 MiB arrays, measured alternately: scalar and
// every vector set this processor runs, on 64-byte-aligned arrays as the workload places them
// and (suffix "line+16") 16 bytes past a line, as they once were; against the plain loops built
// with -O3 -march=native and memcpy for copy, on 64-byte-aligned arrays. Rates are bytes per
// second counted as the workload counts them; the "max" aggregate is the best repetition.
// Run: ./build/bench_stream  (default 6 interleaved repetitions; override with flags)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bench/alternating.h"
#include "bench/stream_native/plain_kernels.h"
#include "benchmark/stream_kernels.h"
#include "framework/aligned_memory.h"
#include "framework/instruction_set.h"

namespace zephyrant {
namespace {

constexpr unsigned kElements = 1048576;

// Three arrays `offset` bytes past a cache line, filled as the workload's reset() fills them.
struct Arrays {
    explicit Arrays(unsigned offset) {
        for (int k = 0; k < 3; ++k) {
            blocks[k] = alignedAlloc(kElements * 4 + 64, kVectorAlignment);
            arrays[k] = reinterpret_cast<float*>(static_cast<char*>(blocks[k]) + offset);
        }
        std::fill(arrays[0], arrays[0] + kElements, 1.0f);
        std::fill(arrays[1], arrays[1] + kElements, 2.0f);
        std::fill(arrays[2], arrays[2] + kElements, 3.0f);
    }
    ~Arrays() {
        for (void* block : blocks) alignedFree(block);
    }
    void* blocks[3];
    float* arrays[3];
};

void runKernel(benchmark::State& state, StreamKernel kernel, int bytesPerElement, unsigned offset) {
    Arrays arrays(offset);
    for (auto _ : state) {
        kernel(arrays.arrays[0], arrays.arrays[1], arrays.arrays[2], kElements);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytesPerElement) * kElements);
}

void platformCopy(float* a, float*, float* c, unsigned count) { std::memcpy(c, a, count * 4u); }

void add(const std::string& name, StreamKernel kernel, int bytesPerElement, unsigned offset = 0) {
    withBest(
        benchmark::RegisterBenchmark(name.c_str(), runKernel, kernel, bytesPerElement, offset));
}

struct Operation {
    BenchmarkType type;
    const char* name;
    int bytesPerElement;
    StreamKernel native;
};

void registerAll() {
    const Operation operations[] = {
        {kStreamCopy, "copy", 8, nativeCopy},
        {kStreamScale, "scale", 8, nativeScale},
        {kStreamAdd, "add", 12, nativeAdd},
        {kStreamTriad, "triad", 12, nativeTriad},
    };
    for (const Operation& operation : operations) {
        const std::string prefix = std::string(operation.name) + "/";
        const StreamKernel scalar = scalarStreamKernel(operation.type);
        add(prefix + "scalar", scalar, operation.bytesPerElement);
        add(prefix + "scalar/line+16", scalar, operation.bytesPerElement, 16);
        const KernelSet<StreamKernel> vector = vectorStreamKernels(operation.type);
        for (InstructionSet set : availableInstructionSets()) {
            const std::string name = prefix + instructionSetName(set);
            add(name, vector.forSet(set), operation.bytesPerElement);
            add(name + "/line+16", vector.forSet(set), operation.bytesPerElement, 16);
        }
        add(prefix + "native-O3", operation.native, operation.bytesPerElement);
        if (operation.type == kStreamCopy) add(prefix + "memcpy", platformCopy, 8);
    }
}

}  // namespace
}  // namespace zephyrant

int main(int argc, char** argv) {
    zephyrant::registerAll();
    return zephyrant::runAlternating(argc, argv, 6);
}
