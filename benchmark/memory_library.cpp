// "Stdlib Write" and "Stdlib Copy": the platform's memset and memcpy on a 64 MiB block.
#include "benchmark/memory_library.h"

#include <cstring>

#include "framework/output_check.h"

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
        std::memset(targetBuffers[i], kTargetFill, size);
    }
}

MemoryLibrary::~MemoryLibrary() {
    for (char* buffer : sourceBuffers) delete[] buffer;
    for (char* buffer : targetBuffers) delete[] buffer;
}

void MemoryLibrary::worker(int index) {
    // The seam's short call leaves out the last byte.
    const unsigned bytes = cutShort(index) && bufferSize > 0 ? bufferSize - 1 : bufferSize;
    if (parameters->type == kStdlibWrite) std::memset(targetBuffers[index], 0, bytes);
    if (parameters->type == kStdlibCopy) std::memcpy(targetBuffers[index], sourceBuffers[index], bytes);
}

void MemoryLibrary::poisonOutputs() {
    for (char* target : targetBuffers) std::memset(target, kTargetFill, bufferSize);
}

void MemoryLibrary::verify(std::vector<WrongResult>* wrong) {
    for (int i = 0; i < threadCount; ++i) {
        if (parameters->type == kStdlibWrite &&
            checkEveryWord(i, targetBuffers[i], bufferSize / 4, 0, wrong)) {
            // The sizes used are whole words; a tail of up to three bytes is compared as bytes.
            static const char zeros[4] = {0, 0, 0, 0};
            checkSameBytes(i, zeros, targetBuffers[i] + bufferSize / 4 * 4, bufferSize % 4, wrong);
        }
        if (parameters->type == kStdlibCopy) {
            checkSameBytes(i, sourceBuffers[i], targetBuffers[i], bufferSize, wrong);
        }
    }
}

void MemoryLibrary::spoilOutput(int index) {
    if (bufferSize > 0) flipBit(targetBuffers[index], bufferSize / 2);
}

// A copy counts its length once: the bytes written.
double MemoryLibrary::computeResult(double elapsed) {
    const unsigned bytes = static_cast<unsigned>(threadCount) * bufferSize;
    return bytes / elapsed;
}

}  // namespace zephyrant
