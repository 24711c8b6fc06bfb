// The four stream kernels as plain loops, built for the building processor at -O3: the yardstick
// the vector kernels are held against.
#pragma once

namespace zephyrant {

void nativeCopy(float* a, float* b, float* c, unsigned count);
void nativeScale(float* a, float* b, float* c, unsigned count);
void nativeAdd(float* a, float* b, float* c, unsigned count);
void nativeTriad(float* a, float* b, float* c, unsigned count);

}  // namespace zephyrant
