// Processor clock, caches and counts on Linux: sched_getaffinity, sysfs and /proc/cpuinfo.
#include "sysinfo/processor.h"

#include <sched.h>

#include <vector>

#include "sysinfo/linux_files.h"

namespace zephyrant {

namespace {

// The first CPU sysfs lists as online; 0 when the list is unreadable.
int firstOnlineCpu(const FileReader& files) {
    const std::vector<int> cpus = onlineCpus(files);
    return cpus.empty() ? 0 : cpus.front();
}

unsigned clampToUnsigned(unsigned long long value) {
    return value > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<unsigned>(value);
}

}  // namespace

void Processor::gather_platform(const FileReader& files) {
    gather_processor_count(files);
    gather_clock(files);
    gather_cache(files);
}

void Processor::gather_clock(const FileReader& files) {
    frequency = readLinuxClock(files, firstOnlineCpu(files));
    if (frequency == 0) frequency = get_processor_clock();
}

void Processor::gather_cache(const FileReader& files) {
    const CacheSizes sizes = readSysfsCaches(files, firstOnlineCpu(files));
    l1InstructionCache = clampToUnsigned(sizes.l1Instruction);
    l1DataCache = clampToUnsigned(sizes.l1Data);
    l2Cache = clampToUnsigned(sizes.l2);
    l3Cache = clampToUnsigned(sizes.l3);
}

// Logical processors are those this process may run on, the number the workloads can use.
void Processor::gather_processor_count(const FileReader& files) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        logicalCount = static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    if (logicalCount == 0) logicalCount = static_cast<unsigned>(onlineCpus(files).size());
    const Topology topology = readSysfsTopology(files);
    coreCount = topology.cores;
    physicalCount = topology.packages;
}

}  // namespace zephyrant
