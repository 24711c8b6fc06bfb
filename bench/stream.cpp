// Stream kernels on one thread and the workload's 4 MiB arrays: scalar, every vector set this
// processor runs, the plain loops built with -O3 -march=native, and memcpy for copy. Rates are
// bytes per second counted as the workload counts them; the "max" aggregate is the best run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bench/stream_native/plain_kernels.h"
#include "benchmark/stream_kernels.h"
#include "framework/aligned_memory.h"
#include "framework/instruction_set.h"

namespace zephyrant {
namespace {

constexpr unsigned kElements = 1048576;

struct Arrays {
    Arrays() {
        for (float*& array : arrays) array = static_cast<float*>(alignedAlloc(kElements * 4, 16));
        std::fill(arrays[0], arrays[0] + kElements, 1.0f);
        std::fill(arrays[1], arrays[1] + kElements, 2.0f);
        std::fill(arrays[2], arrays[2] + kElements, 3.0f);
    }
    ~Arrays() {
        for (float* array : arrays) alignedFree(array);
    }
    float* arrays[3];
};

void runKernel(benchmark::State& state, StreamKernel kernel, int bytesPerElement) {
    Arrays arrays;
    for (auto _ : state) {
        kernel(arrays.arrays[0], arrays.arrays[1], arrays.arrays[2], kElements);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytesPerElement) * kElements);
}

void platformCopy(float* a, float*, float* c, unsigned count) { std::memcpy(c, a, count * 4u); }

double best(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

void add(const std::string& name, StreamKernel kernel, int bytesPerElement) {
    benchmark::RegisterBenchmark(name.c_str(), runKernel, kernel, bytesPerElement)
        ->Repetitions(5)
        ->ComputeStatistics("max", best)
        ->ReportAggregatesOnly(true);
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
        add(prefix + "scalar", scalarStreamKernel(operation.type), operation.bytesPerElement);
        const KernelSet<StreamKernel> vector = vectorStreamKernels(operation.type);
        for (InstructionSet set : availableInstructionSets()) {
            add(prefix + instructionSetName(set), vector.forSet(set), operation.bytesPerElement);
        }
        add(prefix + "native-O3", operation.native, operation.bytesPerElement);
        if (operation.type == kStreamCopy) add(prefix + "memcpy", platformCopy, 8);
    }
}

}  // namespace
}  // namespace zephyrant

int main(int argc, char** argv) {
    zephyrant::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
