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
    checkLibrary();
}

// The input first: a wrong decoding would make the encoder's output wrong for another reason.
void JpegCompress::checkLibrary() {
    const std::size_t pixels = 3u * static_cast<std::size_t>(image.width) * image.height;
    if (!isReferenceDecoding(image)) {
        libraryFault = "pixels digest " + hexText(kPhotographPixelsDigest);
        libraryDigest = fnv1a64(image.data, pixels);
        return;
    }
    libraryDigest = fnv1a64(reference.data, kEncodedPhotographLength);
    const bool endsThere = reference.data[kEncodedPhotographLength] == 0 &&
                           reference.data[kEncodedPhotographLength - 1] == 0xd9 &&
                           reference.data[kEncodedPhotographLength - 2] == 0xff;
    if (libraryDigest != kEncodedPhotographDigest || !endsThere) {
        libraryFault = std::to_string(kEncodedPhotographLength) + " bytes, stream digest " +
                       hexText(kEncodedPhotographDigest);
    }
}

void JpegCompress::poisonOutputs() {
    for (Image& output : outputs) std::memset(output.data, 0, kCheckedBytes);
}

void JpegCompress::verify(std::vector<WrongResult>* wrong) {
    if (!libraryFault.empty()) {
        reportWrongLibrary(threadCount, libraryFault, libraryDigest, wrong);
        return;
    }
    for (int i = 0; i < threadCount; ++i) {
        checkSameBytes(i, reference.data, outputs[i].data, kCheckedBytes, wrong);
    }
}

void JpegCompress::spoilOutput(int index) { flipBit(outputs[index].data, 1000); }

void JpegCompress::reset() { pixelCount = 0; }

// An encoding that did not fit its buffer counts nothing (it cannot with the compiled-in
// photograph, which takes a fraction of the buffer at quality 100).
void JpegCompress::worker(int index) {
    const bool encoded =
        cutShort(index) ? compressAllButLastRow(index) : jpegCompress(&image, &outputs[index]);
    const unsigned pixels = static_cast<unsigned>(image.width) * static_cast<unsigned>(image.height);
    pixelCount += encoded ? pixels : 0u;
}

// The seam's short call: the picture less its last row, encoded from the same pixels.
bool JpegCompress::compressAllButLastRow(int index) {
    Image rows;
    rows.width = image.width;
    rows.height = image.height - 1;
    rows.data = image.data;
    const bool encoded = jpegCompress(&rows, &outputs[index]);
    rows.data = nullptr;  // borrowed
    return encoded;
}

double JpegCompress::computeResult(double elapsed) {
    return (1.0 / elapsed) * static_cast<double>(static_cast<unsigned long long>(pixelCount));
}

}  // namespace zephyrant
