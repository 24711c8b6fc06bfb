// In-memory source and destination managers for libjpeg: the whole input in one piece, the
// whole output into one fixed buffer.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace zephyrant {

// The managers live in our namespace because newer libjpeg releases declare global functions of
// the same names with other parameters.

// Reads `size` bytes at `buffer` (borrowed; must outlive the decompression). Past the end it
// emits the premature-end warning and supplies an end-of-image marker.
void jpeg_mem_src(jpeg_decompress_struct* cinfo, unsigned size, unsigned char* buffer);
// Writes into `size` bytes at `buffer` (borrowed). Output beyond the capacity is discarded and
// reported by jpeg_mem_dest_overflowed().
void jpeg_mem_dest(jpeg_compress_struct* cinfo, unsigned size, unsigned char* buffer);
// Bytes produced by the last compression (set when it finishes).
unsigned jpeg_mem_dest_written(const jpeg_compress_struct* cinfo);
bool jpeg_mem_dest_overflowed(const jpeg_compress_struct* cinfo);

}  // namespace zephyrant
