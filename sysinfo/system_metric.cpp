// Interim metric source: the processors this process may run on, and no vector kernels. The
// probe-backed catalogue replaces it.
#include "sysinfo/system_metric.h"

#include <sched.h>

namespace zephyrant {

std::string systemMetric(SystemMetricType code) {
    if (code == kLogicalProcessors || code == kSimd) {
        return std::to_string(systemMetricInteger(code));
    }
    return "";
}

std::string systemMetricName(SystemMetricType) { return ""; }

unsigned long long systemMetricInteger(SystemMetricType code) {
    if (code != kLogicalProcessors) return 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return static_cast<unsigned long long>(CPU_COUNT(&set));
}

}  // namespace zephyrant
