// The JPEG decoding workload.
#include "benchmark/jpeg_decompress.h"

#include <cstring>
#include <utility>

#include "benchmark/image.h"
#include "data/embedded_data.h"
#include "framework/output_check.h"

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
    outputs.resize(threadCount);
    Image jpeg;
    jpeg.data = sources[0];
    jpeg.size = jpegSize;
    jpegDecompress(&jpeg, &reference);
    jpeg.data = nullptr;
    referenceRight = isReferenceDecoding(reference);
}

JpegDecompress::~JpegDecompress() {
    for (unsigned char* source : sources) delete[] source;
}

void JpegDecompress::reset() { pixelCount = 0; }

void JpegDecompress::worker(int index) {
    Image jpeg, pixels;
    jpeg.data = sources[index];
    // The seam's short call: a stream cut in half decodes as far as it goes and the rest grey,
    // and the library reports success.
    jpeg.size = cutShort(index) ? jpegSize / 2 : jpegSize;
    jpegDecompress(&jpeg, &pixels);
    const unsigned decoded = static_cast<unsigned>(pixels.width) * static_cast<unsigned>(pixels.height);
    jpeg.data = nullptr;  // the source copy stays with the instance
    pixelCount += decoded;
    // Kept for the check; the previous call's pixels are freed here instead, so a call still
    // allocates and frees one pixel buffer.
    std::swap(outputs[index].data, pixels.data);
    outputs[index].width = pixels.width;
    outputs[index].height = pixels.height;
}

void JpegDecompress::poisonOutputs() {
    for (Image& output : outputs) {
        const std::size_t bytes = 3u * static_cast<std::size_t>(output.width) * output.height;
        if (output.data != nullptr) std::memset(output.data, 0, bytes);
        output.width = output.height = 0;
    }
}

void JpegDecompress::verify(std::vector<WrongResult>* wrong) {
    if (!referenceRight) {
        const std::size_t bytes = 3u * static_cast<std::size_t>(reference.width) * reference.height;
        reportWrongLibrary(threadCount, "pixels digest " + hexText(kPhotographPixelsDigest),
                           fnv1a64(reference.data, bytes), wrong);
        return;
    }
    for (int i = 0; i < threadCount; ++i) checkSameImage(i, reference, outputs[i], wrong);
}

void JpegDecompress::spoilOutput(int index) { flipBit(outputs[index].data, 12345); }

double JpegDecompress::computeResult(double elapsed) {
    return (1.0 / elapsed) * static_cast<double>(static_cast<unsigned long long>(pixelCount));
}

}  // namespace zephyrant
