// Every instance of the suite inside the program's framework against the same work done bare,
// alternately in the same minutes: how much of an instance's spread from pass to pass is the
// machine's own. Each round makes, for every instance in run order and in random side order:
//   program  a new instance's run(): eight timed runs, a new thread per worker per run
//   bare     a new instance whose workers run on threads started once and pinned one to a
//            processor, released together for each of eight runs (no thread start, no wake-up)
// Both keep the best of their eight rates. Per instance it prints the median of those bests and
// their coefficient of variation over the rounds, for each side. Where the bare side spreads as
// much as the program, the machine, not the program, sets the spread. Each round's rates are also
// scored as a whole run scores them, so the overall score's spread is shown for both sides.
// Run: ./build/bench_bare_reference_linux [rounds] [code]   (default 10 rounds, every code)
// With a third argument "bare" only the bare side runs, and each round prints one line per
// instance ("bare <code> <threads> <simd> <best rate>") and its overall score ("bare-score
// <score>"), for scripts that alternate it with whole runs of the program (remeasure_spread.py).
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/alternating.h"
#include "bench/support/machine.h"
#include "driver/baseline.h"
#include "driver/metadata.h"
#include "framework/benchmark.h"

namespace zephyrant {
namespace {

void pinTo(int processor) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
}

// Workers 1..n-1 on threads that live for all eight runs, each pinned to processor `index`;
// worker 0 on the calling thread, pinned to processor 0. Runs are released by a generation
// counter the threads spin on, so no run pays for a thread start or a wake-up.
class BareRuns {
public:
    explicit BareRuns(Benchmark* workload) : workload(workload), count(workload->threads()) {
        for (int index = 1; index < count; ++index) {
            threads.emplace_back([this, index] { serve(index); });
        }
    }

    ~BareRuns() {
        stop.store(true);
        generation.fetch_add(1);
        for (std::thread& thread : threads) thread.join();
    }

    double bestOfEight() {
        cpu_set_t saved;
        pthread_getaffinity_np(pthread_self(), sizeof(saved), &saved);
        pinTo(0);
        double best = 0.0;
        for (int run = 0; run < Benchmark::kTimedRuns; ++run) {
            workload->reset();
            done.store(0);
            const auto start = std::chrono::steady_clock::now();
            generation.fetch_add(1);
            workload->worker(0);
            while (done.load() != count - 1) {
            }
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = std::max(best, workload->computeResult(elapsed));
        }
        pthread_setaffinity_np(pthread_self(), sizeof(saved), &saved);
        return best;
    }

private:
    void serve(int index) {
        pinTo(index % static_cast<int>(std::thread::hardware_concurrency()));
        unsigned seen = 0;
        for (;;) {
            unsigned now;
            while ((now = generation.load()) == seen) {
            }
            seen = now;
            if (stop.load()) return;
            workload->worker(index);
            done.fetch_add(1);
        }
    }

    Benchmark* workload;
    int count;
    std::vector<std::thread> threads;
    std::atomic<unsigned> generation{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
};

double programBest(const Benchmark::Parameters* parameters) {
    std::unique_ptr<Benchmark> workload(Metadata::benchmark_factory(parameters->type)(parameters));
    workload->run();
    return workload->result()->value;
}

double bareBest(const Benchmark::Parameters* parameters) {
    std::unique_ptr<Benchmark> workload(Metadata::benchmark_factory(parameters->type)(parameters));
    BareRuns runs(workload.get());
    return runs.bestOfEight();
}

struct Series {
    std::vector<double> program, bare;
};

struct Instance {
    SectionType section;
    const Benchmark::Parameters* parameters;
};

// The overall score of round `round` from one side's rates: the weighted sum of each section's
// mean instance score, as the driver scores a whole run.
double overallScore(const std::vector<Instance>& instances,
                    std::map<const Benchmark::Parameters*, Series>& series,
                    std::vector<double> Series::*side, int round) {
    std::map<SectionType, std::pair<double, int>> sections;
    for (const Instance& instance : instances) {
        const Benchmark::Parameters* p = instance.parameters;
        const double rate = (series[p].*side)[round];
        const int score =
            scoreAgainstBaseline(rate, getBaseline(p->type, p->multithreaded, p->simd)).score;
        sections[instance.section].first += score;
        sections[instance.section].second += 1;
    }
    double total = 0.0;
    for (const auto& section : sections) {
        total +=
            Catalogue::section_weight(section.first) * section.second.first / section.second.second;
    }
    return total;
}

double cv(const std::vector<double>& values) {
    double mean = 0.0;
    for (double v : values) mean += v;
    mean /= values.size();
    double squares = 0.0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return values.size() > 1 && mean > 0 ? std::sqrt(squares / (values.size() - 1)) / mean : 0.0;
}

const char* formLabel(const Benchmark::Parameters* parameters) {
    if (parameters->multithreaded) return parameters->simd ? "multi/vector" : "multi/scalar";
    return parameters->simd ? "single/vector" : "single/scalar";
}

// Every instance of the catalogue in run order; only those of benchmark `only` unless it is 0.
std::vector<Instance> catalogueInstances(int only) {
    std::vector<Instance> instances;
    for (SectionType section : Catalogue::sections()) {
        for (BenchmarkType type : Catalogue::benchmarks(section)) {
            if (Metadata::benchmark_factory(type) == nullptr || (only && type != only)) continue;
            for (const Benchmark::Parameters& parameters : Catalogue::instances(type)) {
                instances.push_back({section, &parameters});
            }
        }
    }
    return instances;
}

void printRow(const char* label, const std::vector<double>& program,
              const std::vector<double>& bare) {
    std::printf("%-39s %12.4g %6.2f%% %12.4g %6.2f%% %7.1f%%\n", label, median(program),
                100 * cv(program), median(bare), 100 * cv(bare),
                100 * median(program) / median(bare));
}

// The bare side alone, every round printed as it ends.
void bareRounds(const std::vector<Instance>& instances, int rounds) {
    std::map<const Benchmark::Parameters*, Series> series;
    for (int round = 0; round < rounds; ++round) {
        for (const Instance& instance : instances) {
            const Benchmark::Parameters* p = instance.parameters;
            series[p].bare.push_back(bareBest(p));
            std::printf("bare %d %d %d %.17g\n", p->type, p->multithreaded ? 2 : 1, p->simd ? 1 : 0,
                        series[p].bare.back());
        }
        std::printf("bare-score %.0f\n", overallScore(instances, series, &Series::bare, round));
        std::fflush(stdout);
    }
}

}  // namespace
}  // namespace zephyrant

int main(int argc, char** argv) {
    zephyrant::useThisMachinesProcessors();
    using namespace zephyrant;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::vector<Instance> instances = catalogueInstances(argc > 2 ? std::atoi(argv[2]) : 0);
    if (argc > 3 && std::string(argv[3]) == "bare") {
        bareRounds(instances, rounds);
        return 0;
    }
    std::mt19937 random(std::random_device{}());
    std::map<const Benchmark::Parameters*, Series> series;
    for (int round = 1; round <= rounds; ++round) {
        std::fprintf(stderr, "  round %d/%d\n", round, rounds);
        for (const Instance& instance : instances) {
            Series& s = series[instance.parameters];
            const bool programFirst = random() % 2 == 0;
            if (programFirst) s.program.push_back(programBest(instance.parameters));
            s.bare.push_back(bareBest(instance.parameters));
            if (!programFirst) s.program.push_back(programBest(instance.parameters));
        }
    }
    std::printf("%-39s %12s %7s %12s %7s %8s\n", "instance", "program", "CV", "bare", "CV",
                "ratio");
    for (const Instance& instance : instances) {
        const Benchmark::Parameters* p = instance.parameters;
        char label[64];
        std::snprintf(label, sizeof label, "%4d %-20s %s", p->type,
                      Catalogue::benchmark_name(p->type).c_str(), formLabel(p));
        printRow(label, series[p].program, series[p].bare);
    }
    std::vector<double> programScores, bareScores;
    for (int round = 0; round < rounds; ++round) {
        programScores.push_back(overallScore(instances, series, &Series::program, round));
        bareScores.push_back(overallScore(instances, series, &Series::bare, round));
    }
    printRow("overall score", programScores, bareScores);
    return 0;
}
