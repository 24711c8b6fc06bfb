// Linked into a test build of the program: worker 0 of every Mandelbrot instance hands in a
// wrong output, as on a machine with a faulty core.
#include "framework/benchmark.h"

namespace {

const bool spoiled = (zephyrant::spoilWorkerOutputForTests(zephyrant::kMandelbrot, 0), true);

}  // namespace
