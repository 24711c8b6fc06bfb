// An RGB or encoded image, and the JPEG conversions shared by the image workloads.
#pragma once

#include <vector>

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

// Adds a wrong result for `worker` unless the decoded image `output` has the size and the bytes
// of `reference` (the size is named first, then the first differing byte).
void checkSameImage(int worker, const Image& reference, const Image& output,
                    std::vector<WrongResult>* wrong);

}  // namespace zephyrant
