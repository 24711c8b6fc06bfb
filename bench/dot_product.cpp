// Single-threaded dot product rates on the workload's own vectors: the scalar loop, the vector
// kernel of every available instruction set, and OpenBLAS's cblas_sdot as the field's reference.
// Counter "flops" is two operations per element. Run: ./build/bench_dot_product
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchmark/dot_product_kernels.h"
#include "framework/aligned_memory.h"

#ifdef ZEPHYRANT_HAVE_OPENBLAS
#include <cblas.h>
#endif

namespace zephyrant {
namespace {

constexpr unsigned kLength = 1024;
constexpr unsigned kRepetitions = 50000;

// The workload's vectors: 16-byte aligned, 2.0f and 4.0f throughout.
struct Vectors {
    Vectors() : a(filled(2.0f)), b(filled(4.0f)) {}
    ~Vectors() {
        alignedFree(a);
        alignedFree(b);
    }
    static float* filled(float value) {
        float* vector = static_cast<float*>(alignedAlloc(kLength * sizeof(float), 16));
        for (unsigned j = 0; j < kLength; ++j) vector[j] = value;
        return vector;
    }
    float* a;
    float* b;
};

void setRate(benchmark::State& state) {
    state.counters["flops"] = benchmark::Counter(2.0 * kLength * kRepetitions,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void runKernel(benchmark::State& state, DotProductKernel kernel) {
    Vectors vectors;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kernel(vectors.a, vectors.b, kLength, kRepetitions));
    }
    setRate(state);
}

#ifdef ZEPHYRANT_HAVE_OPENBLAS
float openblasRepeated(const float* a, const float* b, unsigned length, unsigned repetitions) {
    float sum = 0.0f;
    for (unsigned pass = 0; pass < repetitions; ++pass) sum += cblas_sdot(length, a, 1, b, 1);
    return sum;
}
#endif

void registerAll() {
    benchmark::RegisterBenchmark("DotProduct/scalar", runKernel, &dotProductScalar);
    for (InstructionSet set : availableInstructionSets()) {
        const DotProductKernel kernel = dotProductKernels().forSet(set);
        if (!kernel) continue;
        const std::string name = std::string("DotProduct/vector/") + instructionSetName(set);
        benchmark::RegisterBenchmark(name.c_str(), runKernel, kernel);
    }
#ifdef ZEPHYRANT_HAVE_OPENBLAS
    openblas_set_num_threads(1);
    benchmark::AddCustomContext("openblas_core", openblas_get_corename());
    benchmark::RegisterBenchmark("DotProduct/openblas_cblas_sdot", runKernel, &openblasRepeated);
#endif
}

// OpenBLAS reads these when it is loaded, before main: restart without them so that it picks
// its kernel for this processor.
void restartWithoutOpenblasOverrides(char** argv) {
    if (!std::getenv("OPENBLAS_CORETYPE") && !std::getenv("OPENBLAS_L2_SIZE")) return;
    unsetenv("OPENBLAS_CORETYPE");
    unsetenv("OPENBLAS_L2_SIZE");
    execv("/proc/self/exe", argv);
    std::perror("bench_dot_product: restart failed");
}

}  // namespace
}  // namespace zephyrant

int main(int argc, char** argv) {
    zephyrant::restartWithoutOpenblasOverrides(argv);
    benchmark::Initialize(&argc, argv);
    zephyrant::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
