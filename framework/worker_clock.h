// What a timed run's workers say about their processor: CPU time, switches, the waiting share.
#pragma once

namespace zephyrant {

// A worker thread's own account, read as it ends: the CPU time it has had (which leaves out time
// stolen by a hypervisor and time other threads held its processor) and how often it was
// preempted. Two system calls, no allocation.
struct WorkerClock {
    double cpuSeconds = 0;
    long involuntarySwitches = 0;
};

WorkerClock readWorkerClock();

// Seconds that starting and joining `threads` workers that do nothing takes: the least of about
// twenty such runs, measured on the first call for each count and remembered for the process.
// Call from the thread that starts the timed runs, outside every timed interval.
double startJoinOverhead(int threads);

// The share of a run's wall time in which its slowest-served worker did not run:
// (wall - least worker CPU time - overhead) / wall, kept within [0, 1]; 0 when wall is not
// positive.
double waitingShare(double wallSeconds, double leastCpuSeconds, double overheadSeconds);

}  // namespace zephyrant
