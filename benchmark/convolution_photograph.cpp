// The sharpen and blur workloads' source: the embedded photograph, decoded once per instance.
#include <cstring>

#include "benchmark/convolution.h"
#include "data/embedded_data.h"

namespace zephyrant {

Benchmark* Convolution::factory(const Parameters* parameters) { return new Convolution(parameters); }

Convolution::Convolution(const Parameters* parameters) : Benchmark(parameters) {
    Image jpeg;
    jpeg.data = new unsigned char[g_jpegDataLength];
    std::memcpy(jpeg.data, g_jpegData, g_jpegDataLength);
    jpeg.size = g_jpegDataLength;
    jpegDecompress(&jpeg, &image);
    makeReference();
}

}  // namespace zephyrant
