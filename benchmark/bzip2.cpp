// The bzip2 text workloads.
#include "benchmark/bzip2.h"

#include <bzlib.h>

#include <cstring>
#include <string>

#include "data/embedded_data.h"
#include "framework/output_check.h"

namespace zephyrant {
Benchmark* BZip2::factory(const Benchmark::Parameters* parameters) { return new BZip2(parameters); }

// For "Text Compress" each index gets the text decompressed into its own buffer; the library
// leaves the text's length in textSize, so later text buffers are sized to the text.
BZip2::BZip2(const Benchmark::Parameters* parameters)
    : Benchmark(parameters),
      compressedCapacity(kBufferSize),
      textSize(kBufferSize),
      compressedBuffers(threadCount),
      textBuffers(threadCount),
      outputLengths(threadCount, 0) {
    for (int i = 0; i < threadCount; ++i) {
        compressedBuffers[i] = new char[compressedCapacity + kSlack];
        textBuffers[i] = new char[textSize + kSlack];
        std::memcpy(compressedBuffers[i], g_bzip2Data, g_bzip2DataLength);
        if (parameters->type == kTextCompress) {
            BZ2_bzBuffToBuffDecompress(textBuffers[i], &textSize, compressedBuffers[i],
                                       g_bzip2DataLength, kSmallMode, kVerbosity);
        }
    }
}

BZip2::~BZip2() {
    for (char* buffer : compressedBuffers) delete[] buffer;
    for (char* buffer : textBuffers) delete[] buffer;
}

void BZip2::reset() { byteCount = 0; }

// Block size 1, no verbosity, the library's default work factor. Counts the input length; a
// failed call counts nothing, so that a failure cannot show up as throughput.
unsigned BZip2::compressOnce(int index) {
    unsigned length = compressedCapacity;
    const unsigned source = cutShort(index) ? textSize - 1 : textSize;  // the seam's short call
    const int status = BZ2_bzBuffToBuffCompress(compressedBuffers[index], &length, textBuffers[index],
                                                source, kBlockSize, kVerbosity, kWorkFactor);
    outputLengths[index] = status == BZ_OK ? length : 0;
    return status == BZ_OK ? textSize : 0;
}

// The library's small (low-memory, slower) mode. Counts the length the library produced.
unsigned BZip2::decompressOnce(int index) {
    // The seam's short call has room for all of the text but its last byte.
    unsigned length = cutShort(index) ? kTextLength - 1 : textSize;
    const int status = BZ2_bzBuffToBuffDecompress(textBuffers[index], &length, compressedBuffers[index],
                                                  g_bzip2DataLength, kSmallMode, kVerbosity);
    outputLengths[index] = status == BZ_OK ? length : 0;
    return status == BZ_OK ? length : 0;
}

void BZip2::worker(int index) {
    unsigned counted = 0;
    if (parameters->type == kTextCompress) counted = compressOnce(index);
    if (parameters->type == kTextDecompress) counted = decompressOnce(index);
    byteCount += counted;
}

namespace {

void checkText(int worker, const char* text, unsigned length, std::vector<WrongResult>* wrong) {
    if (length != BZip2::kTextLength) {
        wrong->push_back({worker, std::to_string(BZip2::kTextLength) + " bytes of text",
                          std::to_string(length) + " bytes"});
        return;
    }
    const unsigned long long digest = fnv1a64(text, length);
    if (digest != BZip2::kTextDigest) {
        wrong->push_back(
            {worker, "text digest " + hexText(BZip2::kTextDigest), "digest " + hexText(digest)});
    }
}

}  // namespace

void BZip2::poisonOutputs() {
    for (int i = 0; i < threadCount; ++i) {
        if (parameters->type == kTextCompress) {
            std::memset(compressedBuffers[i], 0, g_bzip2DataLength);
        } else {
            std::memset(textBuffers[i], 0, textSize);
        }
        outputLengths[i] = 0;
    }
}

// The compressed stream must be the stored one byte for byte: libbz2 has made the same bytes
// for these settings since 1.0, and another valid stream would be other work (a block size or
// work factor changed).
void BZip2::verify(std::vector<WrongResult>* wrong) {
    for (int i = 0; i < threadCount; ++i) {
        if (parameters->type == kTextDecompress) {
            checkText(i, textBuffers[i], outputLengths[i], wrong);
            continue;
        }
        const unsigned length = outputLengths[i];
        const unsigned stored = static_cast<unsigned>(g_bzip2DataLength);
        if (length != stored) {
            wrong->push_back({i, std::to_string(stored) + " bytes of stream",
                              std::to_string(length) + " bytes"});
            continue;
        }
        checkSameBytes(i, g_bzip2Data, compressedBuffers[i], length, wrong);
    }
}

void BZip2::spoilOutput(int index) {
    char* output =
        parameters->type == kTextDecompress ? textBuffers[index] : compressedBuffers[index];
    flipBit(output, outputLengths[index] / 2);
}

double BZip2::computeResult(double elapsed) {
    return (1.0 / elapsed) * static_cast<double>(static_cast<unsigned long long>(byteCount));
}

}  // namespace zephyrant
