// The JPEG encoding workload.
#include "benchmark/jpeg_compress.h"

#include <cstring>

#include "data/embedded_data.h"
#include "framework/output_check.h"

namespace zephyrant {

Benchmark* JpegCompress::factory(const Benchmark::Parameters* parameters) {
    return new JpegCompress(parameters);
}

JpegCompress::JpegCompress(const Benchmark::Parameters* parameters)
    : Benchmark(parameters), outputs(threadCount) {
    {
        Image photograph;
        photograph.size = static_cast<unsigned>(g_jpegDataLength);
        photograph.data = new unsigned char[photograph.size];
        std::memcpy(photograph.data, g_jpegData, photograph.size);
        jpegDecompress(&photograph, &image);
    }
    // Zero-filled, so that the whole buffer, past the stream's end too, compares equal.
    for (Image& output : outputs) {
        output.data = new unsigned char[kOutputCapacity]();
        output.size = kOutputCapacity;
    }
    reference.data = new unsigned char[kOutputCapacity]();
    reference.size = kOutputCapacity;
    jpegCompress(&image, &reference);
}

void JpegCompress::verify(std::vector<WrongResult>* wrong) {
    for (int i = 0; i < threadCount; ++i) {
        checkSameBytes(i, reference.data, outputs[i].data, kOutputCapacity, wrong);
    }
}

void JpegCompress::spoilOutput(int index) { flipBit(outputs[index].data, 1000); }

void JpegCompress::reset() { pixelCount = 0; }

// An encoding that did not fit its buffer counts nothing (it cannot with the compiled-in
// photograph, which takes a fraction of the buffer at quality 100).
void JpegCompress::worker(int index) {
    const bool encoded = jpegCompress(&image, &outputs[index]);
    const unsigned pixels = static_cast<unsigned>(image.width) * static_cast<unsigned>(image.height);
    pixelCount += encoded ? pixels : 0u;
}

double JpegCompress::computeResult(double elapsed) {
    return (1.0 / elapsed) * static_cast<double>(static_cast<unsigned long long>(pixelCount));
}

}  // namespace zephyrant
