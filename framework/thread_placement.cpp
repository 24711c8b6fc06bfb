// The choice of a processor for each worker; the system calls are in the platform's file.
#include "framework/thread_placement.h"

#include <algorithm>

namespace zephyrant {

int workerProcessor(const std::vector<int>& processors, int home, int index, int workers) {
    const auto found = std::find(processors.begin(), processors.end(), home);
    if (found == processors.end() || index < 0 || index >= workers) return -1;
    const std::size_t count = processors.size();
    const std::size_t position = static_cast<std::size_t>(found - processors.begin());
    const std::size_t step = static_cast<std::size_t>(workers - 1 - index) % count;
    return processors[(position + step) % count];
}

}  // namespace zephyrant
