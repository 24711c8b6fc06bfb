// The workloads' factories by benchmark code.
#include "driver/metadata.h"

#include "benchmark/blowfish.h"
#include "benchmark/bzip2.h"
#include "benchmark/convolution.h"
#include "benchmark/dot_product.h"
#include "benchmark/jpeg_compress.h"
#include "benchmark/jpeg_decompress.h"
#include "benchmark/lu.h"
#include "benchmark/lua.h"
#include "benchmark/mandelbrot.h"
#include "benchmark/memory.h"
#include "benchmark/memory_allocate.h"
#include "benchmark/memory_library.h"
#include "benchmark/prime/prime.h"
#include "benchmark/stream.h"

namespace zephyrant {
namespace {

// Several codes share one factory; for example, kTextCompress and kTextDecompress both map to
// BZip2::factory.
struct FactoryRow {
    BenchmarkType type;
    Factory factory;
};

// A null factory marks a workload that is not part of this build; the driver passes over it.
const FactoryRow factories[] = {
    {kBlowfish, &Blowfish::factory},
    {kTextCompress, &BZip2::factory},
    {kTextDecompress, &BZip2::factory},
    {kImageCompress, &JpegCompress::factory},
    {kImageDecompress, &JpegDecompress::factory},
    {kLua, &Lua::factory},
    {kMandelbrot, &Mandelbrot::factory},
    {kDotProduct, &DotProduct::factory},
    {kLUDecomposition, &LU::factory},
    {kPrimalityTest, &Prime::factory},
    {kSharpenImage, &Convolution::factory},
    {kBlurImage, &Convolution::factory},
    {kReadSequential, &Memory::factory},
    {kWriteSequential, &Memory::factory},
    {kStdlibAllocate, &MemoryAllocate::factory},
    {kStdlibWrite, &MemoryLibrary::factory},
    {kStdlibCopy, &MemoryLibrary::factory},
    {kStreamCopy, &Stream::factory},
    {kStreamScale, &Stream::factory},
    {kStreamAdd, &Stream::factory},
    {kStreamTriad, &Stream::factory},
    {kNoBenchmark, nullptr},
};

}  // namespace

// A linear scan stops at the first matching code or at the terminator. The terminator's null
// factory is therefore returned for any code missing from the table, such as 106, even though code
// 106 has baseline rows.
Factory Metadata::benchmark_factory(BenchmarkType type) {
    const FactoryRow* row = factories;
    while (row->type != kNoBenchmark && row->type != type) ++row;
    return row->factory;
}

}  // namespace zephyrant
