// Speed of the Blowfish workload: one worker call of the full 262,144 blocks, in bytes per second.
#include "benchmark/blowfish.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BlowfishWorker(benchmark::State& state) {
    const zephyrant::Benchmark::Parameters parameters = {zephyrant::kBlowfish, false, false};
    zephyrant::Blowfish blowfish(&parameters, zephyrant::Blowfish::kBlocksPerWorker);
    for (auto _ : state) {
        blowfish.reset();
        blowfish.worker(0);
    }
    state.SetBytesProcessed(state.iterations() * zephyrant::Blowfish::kBlocksPerWorker * 16);
}
BENCHMARK(BM_BlowfishWorker)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
