// Linked into a test build of the program: worker 0 of every Mandelbrot instance hands in a
// wrong output after its third timed run, as on a machine with a faulty core.
#include "framework/benchmark.h"

namespace {

const bool spoiled = (zephyrant::injectFaultForTests(zephyrant::kMandelbrot, 0, 2,
                                                     zephyrant::InjectedFault::kWrongOutput),
                      true);

}  // namespace
