// An RGB or encoded image, and the JPEG conversions shared by the image workloads.
#pragma once

#include <cstdint>
#include <vector>

#include <string>

#include "framework/benchmark.h"

namespace zephyrant {

// A decoded image holds width x height x 3 bytes of RGB triples, top row first, rows unpadded.
// An encoded image holds JPEG bytes in its first `size` bytes. `data` is owned (array delete);
// copies are member-wise and are made only while `data` is null.
struct Image {
    int width = 0;
    int height = 0;
    unsigned size = 0;
    unsigned char* data = nullptr;

    ~Image() { delete[] data; }
};

// Decodes the first jpeg->size bytes of jpeg->data into a new RGB buffer in `pixels` (a buffer
// it already owns is released). Returns true; a file the library cannot decode ends the process
// with the library's message. Data that stop early decode as if the file ended there.
bool jpegDecompress(const Image* jpeg, Image* pixels);
// Encodes the RGB image `pixels` at quality 100 into jpeg->data, whose capacity is jpeg->size.
// Returns false when the stream did not fit (the buffer then holds only its start). The encoded
// length is not stored back into `jpeg`.
bool jpegCompress(const Image* pixels, Image* jpeg);

// Truths about the compiled-in photograph from the reference programs of libjpeg-turbo 2.1.5
// (tests/benchmark/workload_truth_test.cpp runs them): FNV-1a of the 800 x 600 RGB pixels `djpeg
// -ppm` decodes (accurate integer transform, smooth upsampling: what jpegDecompress asks for),
// and length and FNV-1a of the stream `cjpeg -quality 100` makes of those pixels.
constexpr int kPhotographWidth = 800;
constexpr int kPhotographHeight = 600;
constexpr std::uint64_t kPhotographPixelsDigest = 0x2f80b09590c9bc68ULL;
constexpr unsigned kEncodedPhotographLength = 238870;
constexpr std::uint64_t kEncodedPhotographDigest = 0x8a977bbd61a7110bULL;

// Whether `pixels` are the photograph's pixels as the reference decoder gives them.
bool isReferenceDecoding(const Image& pixels);

// Adds a wrong result for every one of `workers` saying that the library's answer for the
// whole work, made once at construction, is not the reference programs' one (`what`).
void reportWrongLibrary(int workers, const std::string& what, std::uint64_t digest,
                        std::vector<WrongResult>* wrong);

// Adds a wrong result for `worker` unless the decoded image `output` has the size and the bytes
// of `reference` (the size is named first, then the first differing byte).
void checkSameImage(int worker, const Image& reference, const Image& output,
                    std::vector<WrongResult>* wrong);

}  // namespace zephyrant
