// The measurement protocol shared by every workload.
#include "framework/benchmark.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "framework/thread_affinity.h"
#include "framework/thread_placement.h"

namespace zephyrant {
namespace {

// Set by the program before its first instance and only read afterwards, worker threads included.
int logicalProcessors = 1;

bool fewerThanFourProcessors() { return logicalProcessors < 4; }

void reportStartFailure(BenchmarkType type, int threads, int error) {
    std::cerr << "zephyrant: a worker thread of benchmark " << static_cast<int>(type) << " ("
              << threads << " threads) could not be started (" << std::strerror(error)
              << "); it reports no rate." << std::endl;
}

// The test seam's choice; constant-initialised, so it may be set during static initialisation.
BenchmarkType faultType = kNoBenchmark;
int faultWorker = 0;
int faultRun = -1;
InjectedFault faultKind = InjectedFault::kNone;

}  // namespace

void injectFaultForTests(BenchmarkType type, int index, int run, InjectedFault fault) {
    faultType = type;
    faultWorker = index;
    faultRun = run;
    faultKind = fault;
}

void spoilWorkerOutputForTests(BenchmarkType type, int index) {
    injectFaultForTests(type, index, -1, InjectedFault::kWrongOutput);
}

namespace {

// Whether the seam puts `fault` into worker `index` of timed run `run` of an instance of `type`.
bool faultInjected(InjectedFault fault, BenchmarkType type, int index, int run) {
    return faultKind == fault && faultType != kNoBenchmark && faultType == type &&
           faultWorker == index && (faultRun < 0 || faultRun == run);
}

}  // namespace

void setLogicalProcessorCount(int count) { logicalProcessors = count; }

int workerThreadCount(bool multithreaded) {
    if (!multithreaded) return 1;
    return logicalProcessors < 2 ? 2 : logicalProcessors;
}

void Benchmark::Worker::thread_main() {
    if (fewerThanFourProcessors()) {
        ThreadAffinity affinity;
        affinity.set_default_affinity();
    }
    owner->worker(index);
    owner->workerClocks[static_cast<std::size_t>(index)] = readWorkerClock();
}

Benchmark::Benchmark(const Parameters* parameters)
    : parameters(parameters),
      threadCount(workerThreadCount(parameters->multithreaded)),
      cutShortWorkers(static_cast<std::size_t>(threadCount), 0) {}

Benchmark::~Benchmark() {}

Result* Benchmark::result() { return &resultRecord; }

std::unique_ptr<Thread> Benchmark::startThread(Worker* worker) {
    return std::make_unique<Thread>(worker);
}

// One timed run: thread creation, every worker and every join lie inside the interval. A thread
// the system could not create is not joined.
double Benchmark::timedRun(std::vector<Worker>& workers,
                           std::vector<std::unique_ptr<Thread>>& threads, int* startError) {
    *startError = 0;
    timer.reset();
    timer.start();
    for (int i = 0; i < threadCount; ++i) threads[i] = startThread(&workers[i]);
    for (int i = 0; i < threadCount; ++i) {
        if (!threads[i]->started()) *startError = threads[i]->startError();
        threads[i]->join();
        threads[i].reset();
    }
    timer.stop();
    return timer.elapsed();
}

void Benchmark::run() {
    std::vector<Worker> workers;
    workers.reserve(static_cast<std::size_t>(threadCount));
    for (int i = 0; i < threadCount; ++i) workers.emplace_back(this, i);
    // The thread list is made here so that the timed interval allocates only the threads.
    std::vector<std::unique_ptr<Thread>> threads(static_cast<std::size_t>(threadCount));
    // A single worker runs on the caller's processor in every run; several are left to the
    // system, which spreads them faster than any placement made inside the timed interval.
    std::unique_ptr<StayOnProcessor> stay;
    if (threadCount == 1) stay = std::make_unique<StayOnProcessor>();
    workerClocks.assign(static_cast<std::size_t>(threadCount), WorkerClock());
    const double overhead = startJoinOverhead(threadCount);

    // Best run: the highest rate; among equal rates the longest time; among equal pairs the first.
    std::pair<double, double> best(0.0, 0.0);
    wrongOutputs.clear();
    for (double& rate : resultRecord.runRates) rate = 0.0;
    for (int run = 0; run < kTimedRuns; ++run) {
        reset();
        poisonOutputs();
        for (int i = 0; i < threadCount; ++i)
            cutShortWorkers[static_cast<std::size_t>(i)] =
                faultInjected(InjectedFault::kSkippedWork, parameters->type, i, run);
        int startError = 0;
        const double elapsed = timedRun(workers, threads, &startError);
        // A worker that never ran did none of the work its rate would count: no rate at all.
        if (startError != 0) {
            reportStartFailure(parameters->type, threadCount, startError);
            best = std::make_pair(0.0, 0.0);
            break;
        }
        const std::pair<double, double> current(computeResult(elapsed), elapsed);
        // Wrong work has no rate: neither the best nor any run's figure may be published.
        if (!checkOutputs(run)) {
            for (double& rate : resultRecord.runRates) rate = 0.0;
            best = std::make_pair(0.0, 0.0);
            break;
        }
        resultRecord.runRates[run] = current.first;
        recordRunClocks(run, elapsed, overhead);
        if (run == 0 || current > best) best = current;
    }

    resultRecord.units = units();
    resultRecord.value = best.first;
    resultRecord.elapsed = best.second;
    resultRecord.type = parameters->type;
    resultRecord.threads = threadCount;
    resultRecord.simd = parameters->simd;
}

void Benchmark::recordRunClocks(int run, double elapsed, double overhead) {
    double leastCpu = workerClocks.front().cpuSeconds;
    long switches = 0;
    for (const WorkerClock& clock : workerClocks) {
        leastCpu = std::min(leastCpu, clock.cpuSeconds);
        switches += clock.involuntarySwitches;
    }
    resultRecord.runSeconds[run] = elapsed;
    resultRecord.runWaiting[run] = waitingShare(elapsed, leastCpu, overhead);
    resultRecord.runSwitches[run] = switches;
}

// After each timed run and before the next: nothing here is timed or counted.
bool Benchmark::checkOutputs(int run) {
    for (int i = 0; i < threadCount; ++i) {
        if (faultInjected(InjectedFault::kWrongOutput, parameters->type, i, run)) spoilOutput(i);
    }
    const std::size_t before = wrongOutputs.size();
    verify(&wrongOutputs);
    for (std::size_t i = before; i < wrongOutputs.size(); ++i) wrongOutputs[i].run = run + 1;
    return wrongOutputs.size() == before;
}

void SIMDBenchmark::worker(int index) {
    if (parameters->simd) {
        workerVector(index);
    } else {
        workerScalar(index);
    }
}

}  // namespace zephyrant
