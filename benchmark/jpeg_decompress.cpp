// The JPEG decoding workload.
#include "benchmark/jpeg_decompress.h"

#include <cstring>

#include "benchmark/image.h"
#include "data/embedded_data.h"

namespace zephyrant {

Benchmark* JpegDecompress::factory(const Benchmark::Parameters* parameters) {
    return new JpegDecompress(parameters);
}

JpegDecompress::JpegDecompress(const Benchmark::Parameters* parameters)
    : Benchmark(parameters), sources(threadCount), jpegSize(static_cast<unsigned>(g_jpegDataLength)) {
    for (unsigned char*& source : sources) {
        source = new unsigned char[jpegSize];
        std::memcpy(source, g_jpegData, jpegSize);
    }
}

JpegDecompress::~JpegDecompress() {
    for (unsigned char* source : sources) delete[] source;
}

void JpegDecompress::reset() { pixelCount = 0; }

void JpegDecompress::worker(int index) {
    Image jpeg, pixels;
    jpeg.data = sources[index];
    jpeg.size = jpegSize;
    jpegDecompress(&jpeg, &pixels);
    const unsigned decoded = static_cast<unsigned>(pixels.width) * static_cast<unsigned>(pixels.height);
    jpeg.data = nullptr;  // the source copy stays with the instance
    pixelCount += decoded;
}

double JpegDecompress::computeResult(double elapsed) {
    return (1.0 / elapsed) * static_cast<double>(static_cast<unsigned long long>(pixelCount));
}

}  // namespace zephyrant
