// A measured rate as short text with a unit prefix, e.g. "12.3 Mflops".
#pragma once

#include <string>

#include "framework/types.h"

namespace zephyrant {

// The unit text of a unit code ("flops", "B/sec", ...); "" for a code without one.
const char* unitText(BenchmarkUnit units);

// Scales by 1024 for B/sec and 1000 otherwise; one decimal above 10, two at or below.
std::string formatResult(float value, BenchmarkUnit units);

}  // namespace zephyrant
