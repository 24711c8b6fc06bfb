// Sizes multi-threaded instances of the bench programs by this machine's processors, as the driver does.
#pragma once

#include "framework/benchmark.h"
#include "sysinfo/system_metric.h"

namespace zephyrant {

// Call before the first instance is made.
inline void useThisMachinesProcessors() {
    setLogicalProcessorCount(static_cast<int>(systemMetricInteger(kLogicalProcessors)));
}

}  // namespace zephyrant
