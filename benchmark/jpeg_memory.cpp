// The in-memory libjpeg source and destination managers.
#include "benchmark/jpeg_memory.h"

#include <jerror.h>

namespace zephyrant {
namespace {

// Keeps libjpeg's public manager first, so cinfo->src casts back to it; buffer and size cover the
// whole stream, and consumed counts the bytes already handed to the decoder.
struct MemorySource {
    jpeg_source_mgr pub;
    unsigned size;
    unsigned consumed;
    unsigned char* buffer;
};

// The caller's buffer has a fixed size; overflowed is set once any byte lands in spill, and
// written is set only at termination.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    unsigned size;
    unsigned written;
    unsigned char* buffer;
    bool overflowed;
    JOCTET spill[4096];  // receives, and loses, whatever does not fit into `buffer`
};

// Supplied when the data run out, so a truncated stream still meets an end-of-image marker.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

MemorySource* sourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<MemorySource*>(cinfo->src); }

MemoryDestination* destinationOf(j_compress_ptr cinfo) {
    return reinterpret_cast<MemoryDestination*>(cinfo->dest);
}

void initSource(j_decompress_ptr cinfo) { cinfo->src->bytes_in_buffer = 0; }

bool atEnd(const MemorySource* source) { return source->consumed >= source->size; }

// Hands over everything not yet consumed in one go, so only the first call delivers data. After
// that it warns and supplies the two-byte marker, and it never suspends, because it always returns
// TRUE.
boolean fillInputBuffer(j_decompress_ptr cinfo) {
    MemorySource* source = sourceOf(cinfo);
    if (!atEnd(source)) {
        source->pub.next_input_byte = source->buffer + source->consumed;
        source->pub.bytes_in_buffer = source->size - source->consumed;
        source->consumed = source->size;
        return TRUE;
    }
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->pub.next_input_byte = kEndOfImage;
    source->pub.bytes_in_buffer = sizeof(kEndOfImage);
    return TRUE;
}

// A skip past the end of the data stops on the supplied end-of-image marker, whole, so that the
// decoder sees a clean end (one warning) instead of skipping through repeated markers.
void skipInputData(j_decompress_ptr cinfo, long count) {
    // Zero or negative counts are ignored.
    if (count <= 0) return;
    MemorySource* source = sourceOf(cinfo);
    while (static_cast<unsigned long>(count) > source->pub.bytes_in_buffer) {
        // Once the data are exhausted, the end marker is installed whole and the rest of the count
        // is dropped.
        if (atEnd(source)) {
            fillInputBuffer(cinfo);
            return;
        }
        count -= static_cast<long>(source->pub.bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    source->pub.next_input_byte += count;
    source->pub.bytes_in_buffer -= count;
}

// Nothing to release: the buffer belongs to the caller.
void termSource(j_decompress_ptr) {}

void initDestination(j_compress_ptr cinfo) {
    MemoryDestination* destination = destinationOf(cinfo);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = destination->size;
}

// The buffer cannot grow. Suspending here would leave the caller's scanline loop without
// progress for ever, so the rest of the stream is spilled and the overflow recorded instead.
boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    MemoryDestination* destination = destinationOf(cinfo);
    // Every later call restarts at the start of spill, so the excess keeps overwriting itself
    // there.
    destination->overflowed = true;
    destination->pub.next_output_byte = destination->spill;
    destination->pub.free_in_buffer = sizeof(destination->spill);
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    MemoryDestination* destination = destinationOf(cinfo);
    // On overflow this is the whole buffer; otherwise it is the part used. For example, size
    // 1048576 with 809706 bytes free gives 238870.
    destination->written = destination->overflowed
                               ? destination->size
                               : destination->size - static_cast<unsigned>(destination->pub.free_in_buffer);
}

// Draws from libjpeg's permanent pool, which the library frees when the object is destroyed.
template <typename Manager, typename Object>
Manager* permanentManager(Object* cinfo) {
    void* memory = (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT,
                                              sizeof(Manager));
    return static_cast<Manager*>(memory);
}

}  // namespace

void jpeg_mem_src(jpeg_decompress_struct* cinfo, unsigned size, unsigned char* buffer) {
    // Allocated only on first use; a later call on the same object reuses and rewinds the existing
    // manager.
    if (cinfo->src == nullptr) cinfo->src = &permanentManager<MemorySource>(cinfo)->pub;
    MemorySource* source = sourceOf(cinfo);
    source->size = size;
    source->buffer = buffer;
    source->consumed = 0;
    source->pub.init_source = initSource;
    source->pub.fill_input_buffer = fillInputBuffer;
    source->pub.skip_input_data = skipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = termSource;
    // An empty buffer makes the decoder's first read call fillInputBuffer.
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
}

void jpeg_mem_dest(jpeg_compress_struct* cinfo, unsigned size, unsigned char* buffer) {
    // As with the source, a destination is allocated only once per object.
    if (cinfo->dest == nullptr) cinfo->dest = &permanentManager<MemoryDestination>(cinfo)->pub;
    MemoryDestination* destination = destinationOf(cinfo);
    destination->size = size;
    destination->buffer = buffer;
    destination->written = 0;
    destination->overflowed = false;
    destination->pub.init_destination = initDestination;
    destination->pub.empty_output_buffer = emptyOutputBuffer;
    destination->pub.term_destination = termDestination;
}

// Holds a real length only after termDestination has run at jpeg_finish_compress; before that it
// reads 0.
unsigned jpeg_mem_dest_written(const jpeg_compress_struct* cinfo) {
    return reinterpret_cast<const MemoryDestination*>(cinfo->dest)->written;
}

// When true, buffer holds only the start of the stream.
bool jpeg_mem_dest_overflowed(const jpeg_compress_struct* cinfo) {
    return reinterpret_cast<const MemoryDestination*>(cinfo->dest)->overflowed;
}

}  // namespace zephyrant
