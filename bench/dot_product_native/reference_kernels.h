// Dot product references the workload's vector kernels are held against: hand-written loops
// with aligned loads, and a plain loop left to the compiler at -O3 -march=native.
#pragma once

namespace zephyrant {

// Need 64-byte-aligned vectors whose length is a multiple of 128; null where the processor or
// the compiler lacks the instruction set.
typedef float (*ReferenceDotProduct)(const float* a, const float* b, unsigned length,
                                     unsigned repetitions);
ReferenceDotProduct handWrittenAVX512();
ReferenceDotProduct handWrittenAVX2();
float nativeDotProduct(const float* a, const float* b, unsigned length, unsigned repetitions);

}  // namespace zephyrant
