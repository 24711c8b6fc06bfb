// What the output checks cost in a normal run: per catalogue instance, the check after a timed
// run (verify) and the poisoning before one, each made once per timed run, against the
// instance's construction and run(), which include them and any reference the check compares
// with. Prints one line per instance and the totals; not a timed unit test.
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/support/machine.h"
#include "driver/metadata.h"
#include "framework/benchmark.h"
#include "sysinfo/system_metric.h"

namespace zephyrant {
namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int measure() {
    const bool simd = systemMetricInteger(kSimd) != 0;
    double built = 0, ran = 0, checked = 0;
    std::printf("%-22s %7s %6s %9s %9s %9s %9s %6s\n", "benchmark", "threads", "form", "build s",
                "run s", "check s", "poison s", "wrong");
    for (SectionType section : Catalogue::sections()) {
        for (BenchmarkType type : Catalogue::benchmarks(section)) {
            for (const Benchmark::Parameters& record : Catalogue::instances(type)) {
                if (record.simd && !simd) continue;
                auto start = std::chrono::steady_clock::now();
                std::unique_ptr<Benchmark> instance(Metadata::benchmark_factory(type)(&record));
                const double build = secondsSince(start);
                start = std::chrono::steady_clock::now();
                instance->run();  // includes a check and a poisoning per timed run
                const double run = secondsSince(start);
                std::vector<WrongResult> wrong;
                start = std::chrono::steady_clock::now();
                instance->verify(&wrong);
                const double check = secondsSince(start);
                start = std::chrono::steady_clock::now();
                instance->poisonOutputs();
                const double poison = secondsSince(start);
                std::printf("%-22s %7d %6s %9.4f %9.4f %9.4f %9.4f %6zu\n",
                            Catalogue::benchmark_name(type).c_str(), instance->threads(),
                            record.simd ? "vector" : "scalar", build, run, check, poison,
                            wrong.size());
                built += build;
                ran += run;
                checked += Benchmark::kTimedRuns * (check + poison);
            }
        }
    }
    std::printf("total: build %.3f s, run %.3f s (of which checks and poisoning %.3f s)\n", built,
                ran, checked);
    return 0;
}

}  // namespace
}  // namespace zephyrant

int main() {
    zephyrant::useThisMachinesProcessors();
    return zephyrant::measure();
}
