// "Stdlib Write" and "Stdlib Copy": the platform's memset and memcpy on a 64 MiB block.
#include "benchmark/memory_library.h"

#include <cstring>

namespace zephyrant {

Benchmark* MemoryLibrary::factory(const Parameters* parameters) {
    return new MemoryLibrary(parameters, 67108864);
}

MemoryLibrary::MemoryLibrary(const Parameters* parameters, unsigned size)
    : Benchmark(parameters),
      sourceBuffers(threadCount),
      targetBuffers(threadCount),
      bufferSize(size) {
    for (int i = 0; i < threadCount; ++i) {
        sourceBuffers[i] = new char[size];
        std::memset(sourceBuffers[i], kSourceFill, size);
        targetBuffers[i] = new char[size];
    }
}

MemoryLibrary::~MemoryLibrary() {
    for (char* buffer : sourceBuffers) delete[] buffer;
    for (char* buffer : targetBuffers) delete[] buffer;
}

void MemoryLibrary::worker(int index) {
    if (parameters->type == kStdlibWrite) std::memset(targetBuffers[index], 0, bufferSize);
    if (parameters->type == kStdlibCopy) {
        std::memcpy(targetBuffers[index], sourceBuffers[index], bufferSize);
    }
}

// A copy counts its length once: the bytes written.
double MemoryLibrary::computeResult(double elapsed) {
    const unsigned bytes = static_cast<unsigned>(threadCount) * bufferSize;
    return bytes / elapsed;
}

}  // namespace zephyrant
