// The JPEG conversions between an encoded Image and an RGB Image.
#include "benchmark/image.h"

#include <cstring>
#include <string>

#include "benchmark/jpeg_memory.h"
#include "framework/output_check.h"

namespace zephyrant {
namespace {

// Reads each row into a one-row buffer from the library's image pool, then copies it to its
// place in `pixels`, top row first. The copy is part of the measured decoding work, so it stays
// even though the library could write into the image directly.
void readRows(jpeg_decompress_struct* cinfo, Image* pixels) {
    const size_t rowBytes = static_cast<size_t>(pixels->width) * 3;
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 cinfo->output_width * cinfo->output_components, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        jpeg_read_scanlines(cinfo, row, 1);
        std::memcpy(pixels->data + (cinfo->output_scanline - 1) * rowBytes, row[0], rowBytes);
    }
}

void writeRows(jpeg_compress_struct* cinfo, const Image* pixels) {
    const size_t rowBytes = static_cast<size_t>(pixels->width) * 3;
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = pixels->data + cinfo->next_scanline * rowBytes;
        jpeg_write_scanlines(cinfo, &row, 1);
    }
}

}  // namespace

bool jpegDecompress(const Image* jpeg, Image* pixels) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg->size, jpeg->data);
    jpeg_read_header(&cinfo, TRUE);
    // RGB is the library's default for colour files; asking for it also turns a greyscale file
    // into three samples per pixel, the layout every Image has.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    pixels->width = static_cast<int>(cinfo.output_width);
    pixels->height = static_cast<int>(cinfo.output_height);
    delete[] pixels->data;
    pixels->data = new unsigned char[static_cast<size_t>(pixels->width) * pixels->height * 3];
    readRows(&cinfo, pixels);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool jpegCompress(const Image* pixels, Image* jpeg) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, jpeg->size, jpeg->data);
    cinfo.image_width = static_cast<JDIMENSION>(pixels->width);
    cinfo.image_height = static_cast<JDIMENSION>(pixels->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    writeRows(&cinfo, pixels);
    jpeg_finish_compress(&cinfo);
    const bool fitted = !jpeg_mem_dest_overflowed(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return fitted;
}

bool isReferenceDecoding(const Image& pixels) {
    if (pixels.width != kPhotographWidth || pixels.height != kPhotographHeight) return false;
    const std::size_t bytes = 3u * static_cast<std::size_t>(pixels.width) * pixels.height;
    return fnv1a64(pixels.data, bytes) == kPhotographPixelsDigest;
}

void reportWrongLibrary(int workers, const std::string& what, std::uint64_t digest,
                        std::vector<WrongResult>* wrong) {
    for (int i = 0; i < workers; ++i) wrong->push_back({i, what, "digest " + hexText(digest)});
}

void checkSameImage(int worker, const Image& reference, const Image& output,
                    std::vector<WrongResult>* wrong) {
    if (output.width != reference.width || output.height != reference.height) {
        wrong->push_back(
            {worker, std::to_string(reference.width) + "x" + std::to_string(reference.height),
             std::to_string(output.width) + "x" + std::to_string(output.height)});
        return;
    }
    const std::size_t bytes = 3u * static_cast<std::size_t>(reference.width) * reference.height;
    if (bytes > 0) checkSameBytes(worker, reference.data, output.data, bytes, wrong);
}

}  // namespace zephyrant
