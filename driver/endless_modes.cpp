// Loop and stress modes. This build does not have them yet: each says so and returns.
#include <iostream>

#include "driver/zephyrant_driver.h"

namespace zephyrant {

void ZephyrantDriver::runLoopBenchmarks() {
    std::cerr << "zephyrant: loop mode is not part of this build." << std::endl;
}

void ZephyrantDriver::runStressBenchmarks() {
    std::cerr << "zephyrant: stress mode is not part of this build." << std::endl;
}

}  // namespace zephyrant
