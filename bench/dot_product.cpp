// Dot product rates, measured alternately: the workload's scalar loop and vector kernels on its
// own 64-byte-aligned vectors and, to show what line-splitting loads cost, on vectors that start
// 16 bytes past a line; against the best the machine does on well-placed data (hand-written
// AVX-512 and AVX2 loops, the plain loop at -O3 -march=native, OpenBLAS cblas_sdot on its own
// 64-byte-aligned arrays); and the whole workload through the framework, one thread and all.
// Counter "flops" is two operations per element; read the "max" rows (best repetition).
// Run: ./build/bench_dot_product  (default 6 interleaved repetitions; override with flags)
#include "bench/support/machine.h"
#include "benchmark/dot_product.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/alternating.h"
#include "bench/dot_product_native/reference_kernels.h"
#include "benchmark/dot_product_kernels.h"
#include "framework/aligned_memory.h"

#ifdef ZEPHYRANT_HAVE_OPENBLAS
#include <cblas.h>
#endif

namespace zephyrant {
namespace {

constexpr unsigned kLength = 1024;
constexpr unsigned kRepetitions = 50000;

// The workload's vectors, 2.0f and 4.0f throughout, `offset` bytes past a cache line.
struct Vectors {
    explicit Vectors(unsigned offset)
        : blockA(alignedAlloc(kLength * sizeof(float) + 64, kVectorAlignment)),
          blockB(alignedAlloc(kLength * sizeof(float) + 64, kVectorAlignment)),
          a(filled(blockA, offset, 2.0f)),
          b(filled(blockB, offset, 4.0f)) {}
    ~Vectors() {
        alignedFree(blockA);
        alignedFree(blockB);
    }
    static float* filled(void* block, unsigned offset, float value) {
        float* vector = reinterpret_cast<float*>(static_cast<char*>(block) + offset);
        for (unsigned j = 0; j < kLength; ++j) vector[j] = value;
        return vector;
    }
    void* blockA;
    void* blockB;
    float* a;
    float* b;
};

void setRate(benchmark::State& state) {
    state.counters["flops"] = benchmark::Counter(2.0 * kLength * kRepetitions,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void runKernel(benchmark::State& state, DotProductKernel kernel, unsigned offset) {
    Vectors vectors(offset);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kernel(vectors.a, vectors.b, kLength, kRepetitions));
    }
    setRate(state);
}

// One run() of the workload as the program makes it: eight timed runs, the best one's rate.
void runWorkload(benchmark::State& state, bool multithreaded) {
    const Benchmark::Parameters parameters = {kDotProduct, multithreaded, true};
    double best = 0.0;
    int threads = 0;
    for (auto _ : state) {
        std::unique_ptr<Benchmark> workload(DotProduct::factory(&parameters));
        workload->run();
        best = workload->result()->value;
        threads = workload->result()->threads;
    }
    state.counters["flops"] = best;
    state.counters["threads"] = threads;
}

#ifdef ZEPHYRANT_HAVE_OPENBLAS
float openblasRepeated(const float* a, const float* b, unsigned length, unsigned repetitions) {
    float sum = 0.0f;
    for (unsigned pass = 0; pass < repetitions; ++pass) sum += cblas_sdot(length, a, 1, b, 1);
    return sum;
}
#endif

void add(const std::string& name, DotProductKernel kernel, unsigned offset) {
    withBest(benchmark::RegisterBenchmark(name.c_str(), runKernel, kernel, offset));
}

void registerAll() {
    add("DotProduct/scalar", &dotProductScalar, 0);
    for (InstructionSet set : availableInstructionSets()) {
        const DotProductKernel kernel = dotProductKernels().forSet(set);
        if (!kernel) continue;
        const std::string name = std::string("DotProduct/vector/") + instructionSetName(set);
        add(name, kernel, 0);
        add(name + "/line+16", kernel, 16);
    }
    if (handWrittenAVX512()) add("Reference/hand-avx512", handWrittenAVX512(), 0);
    if (handWrittenAVX2()) add("Reference/hand-avx2", handWrittenAVX2(), 0);
    add("Reference/native-O3", &nativeDotProduct, 0);
#ifdef ZEPHYRANT_HAVE_OPENBLAS
    openblas_set_num_threads(1);
    benchmark::AddCustomContext("openblas_core", openblas_get_corename());
    add("Reference/openblas_cblas_sdot", &openblasRepeated, 0);
#endif
    withBest(benchmark::RegisterBenchmark("Workload/vector/1-thread", runWorkload, false))
        ->Iterations(1);
    withBest(benchmark::RegisterBenchmark("Workload/vector/all-threads", runWorkload, true))
        ->Iterations(1);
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
    zephyrant::useThisMachinesProcessors();
    zephyrant::restartWithoutOpenblasOverrides(argv);
    zephyrant::registerAll();
    return zephyrant::runAlternating(argc, argv, 6);
}
