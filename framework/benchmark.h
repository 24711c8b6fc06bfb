// The workload base class and its measurement protocol: eight timed runs, best rate kept.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/thread.h"
#include "framework/timer.h"
#include "framework/types.h"
#include "framework/worker_clock.h"

namespace zephyrant {

struct Result {
    BenchmarkType type = kNoBenchmark;
    BenchmarkUnit units = kNoUnit;
    bool simd = false;
    int threads = 0;
    double value = 0;    // best rate, units per second
    double elapsed = 0;  // seconds of the best run
    // Rate of each timed run, in order: how far the runs spread tells how much the best is worth.
    double runRates[8] = {};
    // Per timed run: its wall seconds, the share of them in which its least-served worker did not
    // run (waitingShare()), and its workers' involuntary context switches. A run that lost its
    // processor shows here, whatever the cause.
    double runSeconds[8] = {};
    double runWaiting[8] = {};
    long runSwitches[8] = {};
};

// One worker whose output did not match the answer its workload checks it against.
struct WrongResult {
    int worker;
    std::string expected;
    std::string got;
    int run = 0;  // the timed run it was found after, counted from 1; set by run()
};

// The faults the test seam can put into one worker of one timed run.
enum class InjectedFault {
    kNone,
    kWrongOutput,  // the output is spoiled after the run, before its check
    kSkippedWork,  // the worker leaves part of its work undone in the run (see cutShort())
};

class Benchmark {
public:
    // One instance's form, borrowed from the catalogue for the instance's whole life.
    struct Parameters {
        BenchmarkType type;
        bool multithreaded;
        bool simd;
    };

    // The body of one worker thread: runs the owner's worker(index).
    class Worker : public Thread::Worker {
    public:
        Worker(Benchmark* owner, int index) : owner(owner), index(index) {}
        virtual ~Worker() {}
        void thread_main() override;

    private:
        Benchmark* owner;
        int index;
    };

    static constexpr int kTimedRuns = 8;

    explicit Benchmark(const Parameters* parameters);
    virtual ~Benchmark();
    Benchmark(const Benchmark&) = delete;
    Benchmark& operator=(const Benchmark&) = delete;

    virtual BenchmarkUnit units() = 0;
    // Makes the eight timed runs and fills result(). Blocks until done. Every run's outputs are
    // checked after it; an instance with a wrong output reports no rate (value 0, no run rates).
    virtual void run();
    virtual Result* result();

    // Restores the work state before each timed run, outside the timing, with no worker alive.
    virtual void reset() = 0;
    // Called after reset(), before each timed run and outside the timing: leaves every worker's
    // output in a state the check rejects, so that a run which skips its work, or part of it,
    // cannot pass on what an earlier run left.
    virtual void poisonOutputs() {}
    // Runs on its own thread, concurrently with the other indices of the same run.
    virtual void worker(int index) = 0;
    // Turns a run's elapsed seconds into its rate; called after every worker has been joined.
    virtual double computeResult(double elapsed) = 0;

    // Checks every worker's output of the last timed run against an answer that does not come
    // from the same computation, adding one entry per wrong worker. Called by run() after every
    // timed run, on the calling thread, outside every timed interval. Nothing to check here.
    virtual void verify(std::vector<WrongResult>* wrong) { (void)wrong; }
    // Spoils worker `index`'s output the way a faulty core would, for tests of verify().
    virtual void spoilOutput(int index) { (void)index; }
    // What the checks of the last run() found, from the first timed run that had a wrong output
    // (run() stops there); empty when every output was right.
    const std::vector<WrongResult>& wrongResults() const { return wrongOutputs; }

    int threads() const { return threadCount; }

protected:
    const Parameters* parameters;
    Result resultRecord;
    Timer timer;
    int threadCount;

    // Starts one worker's thread. Tests replace it to fail a start.
    virtual std::unique_ptr<Thread> startThread(Worker* worker);
    // Whether the test seam has worker `index` leave part of its work undone in this run (its
    // last unit, or a part of a library call's input): set outside the timed interval, read by
    // the workloads' workers at a cost of one test per call.
    bool cutShort(int index) const {
        return index < static_cast<int>(cutShortWorkers.size()) &&
               cutShortWorkers[static_cast<std::size_t>(index)] != 0;
    }

private:
    // Elapsed seconds; *startError is pthread_create's error when a worker did not start, else 0.
    // `threads` has one empty slot per worker; each is filled and emptied inside the interval.
    double timedRun(std::vector<Worker>& workers, std::vector<std::unique_ptr<Thread>>& threads,
                    int* startError);
    // Checks timed run `run`'s outputs; false, with the wrong outputs recorded, when any is wrong.
    bool checkOutputs(int run);
    // Fills the run's entries of runSeconds, runWaiting and runSwitches from the workers' clocks.
    void recordRunClocks(int run, double elapsed, double overhead);

    std::vector<WrongResult> wrongOutputs;
    std::vector<WorkerClock> workerClocks;  // each worker's, written as it ends
    std::vector<char> cutShortWorkers;       // the seam's choice for the current run
};

// A workload with a scalar and a vector form; Parameters.simd picks which one runs.
class SIMDBenchmark : public Benchmark {
public:
    explicit SIMDBenchmark(const Parameters* parameters) : Benchmark(parameters) {}
    void worker(int index) override;
    virtual void workerScalar(int index) = 0;
    virtual void workerVector(int index) = 0;
};

// Pointer to a workload's static factory; the caller owns the instance it returns.
typedef Benchmark* (*Factory)(const Benchmark::Parameters*);

// The machine's logical processor count, which sizes multi-threaded instances and decides where
// workers run (fewer than 4: on the caller's processor). The program passes it in from its system
// metrics before it makes the first instance and never changes it while one runs; until then it is 1.
void setLogicalProcessorCount(int count);

// Number of worker threads for an instance: 1, or the logical processor count but at least 2.
int workerThreadCount(bool multithreaded);

// Test seam: from now on every instance of `type` has `fault` in worker `index` in timed run `run`
// (counted from 0; -1 for every run). kNoBenchmark or InjectedFault::kNone ends it. Call only
// while no instance is running.
void injectFaultForTests(BenchmarkType type, int index, int run, InjectedFault fault);
// Test seam: worker `index`'s output spoiled after every timed run of every instance of `type`.
void spoilWorkerOutputForTests(BenchmarkType type, int index);

}  // namespace zephyrant
