// Checks that the integer workloads measure their libraries: one instance's best rate against the
// same library call in a bare loop on the same buffers, and the multi- to single-threaded ratio.
//
//   cmake --build build --target bench_integer_workloads && ./build/bench_integer_workloads
//
// Counters: "instance" and "bare" are best-of-eight single-threaded rates (units per second; each
// measured kRepeats times and the best kept: runs of a few milliseconds swing by several percent
// on a virtual machine even when it is otherwise idle),
// "instance/bare" their ratio (1 = no overhead), "multi/single" the multi-threaded instance's
// rate over the single-threaded one, "cores" the processor seconds the multi-threaded instance got
// per wall-clock second (near 1 instead of 2 means other processes held a processor).
#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <lua.hpp>

#include "bench/support/machine.h"
#include "benchmark/bzip2.h"
#include "benchmark/image.h"
#include "benchmark/jpeg_compress.h"
#include "benchmark/jpeg_decompress.h"
#include "benchmark/lua.h"
#include "data/embedded_data.h"

namespace zephyrant {
namespace {

constexpr int kRuns = Benchmark::kTimedRuns;
constexpr int kRepeats = 10;

// Best of eight timed calls of `call`, as a rate of `units` per second.
double bestRate(const std::function<void()>& call, double units) {
    double best = 0;
    for (int run = 0; run < kRuns * kRepeats; ++run) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::max(best, units / elapsed.count());
    }
    return best;
}

double processorSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The instance's best rate over kRepeats calls of run(); *cores is the processor time it got per
// second of wall-clock time during those calls.
double instanceRate(Factory factory, BenchmarkType type, bool multithreaded, double* cores) {
    const Benchmark::Parameters parameters = {type, multithreaded, false};
    useThisMachinesProcessors();
    std::unique_ptr<Benchmark> instance(factory(&parameters));
    const double processorBefore = processorSeconds(), wallBefore = wallSeconds();
    double best = 0;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        instance->run();
        best = std::max(best, instance->result()->value);
    }
    *cores = (processorSeconds() - processorBefore) / (wallSeconds() - wallBefore);
    return best;
}

void report(benchmark::State& state, Factory factory, BenchmarkType type, double bare) {
    double cores = 0;
    const double single = instanceRate(factory, type, false, &cores);
    const double multi = instanceRate(factory, type, true, &cores);
    state.counters["cores"] = cores;
    state.counters["instance"] = single;
    state.counters["bare"] = bare;
    state.counters["instance/bare"] = single / bare;
    state.counters["multi/single"] = multi / single;
}

char* mutableBytes(const char* bytes) { return const_cast<char*>(bytes); }

void TextCompress(benchmark::State& state) {
    for (auto _ : state) {
        const Benchmark::Parameters parameters = {kTextCompress, false, false};
        BZip2 buffers(&parameters);  // the instance's own buffers serve the bare loop
        const double bare = bestRate([&] {
            unsigned length = 2097152;
            BZ2_bzBuffToBuffCompress(mutableBytes(buffers.compressedBuffer(0)), &length,
                                     mutableBytes(buffers.textBuffer(0)), buffers.textLength(), 1, 0, 0);
        }, buffers.textLength());
        report(state, &BZip2::factory, kTextCompress, bare);
    }
}

void TextDecompress(benchmark::State& state) {
    for (auto _ : state) {
        const Benchmark::Parameters parameters = {kTextDecompress, false, false};
        BZip2 buffers(&parameters);
        unsigned length = 0;
        const double bare = bestRate([&] {
            length = 2097152;
            BZ2_bzBuffToBuffDecompress(mutableBytes(buffers.textBuffer(0)), &length,
                                       mutableBytes(buffers.compressedBuffer(0)), g_bzip2DataLength, 1, 0);
        }, 1180348);
        report(state, &BZip2::factory, kTextDecompress, bare);
    }
}

// The library's own memory managers and a preallocated pixel buffer: nothing of ours in the loop.
// The decode as the workload states it: each row through a one-row buffer, then copied into the
// image. With rowCopy false the library writes straight into the image, to show what the copy costs.
void bareDecode(unsigned char* jpeg, unsigned long size, unsigned char* pixels, bool rowCopy) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    ::jpeg_mem_src(&cinfo, jpeg, size);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const size_t rowBytes = cinfo.output_width * 3;
    std::vector<unsigned char> buffer(rowBytes);
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* target = pixels + cinfo.output_scanline * rowBytes;
        JSAMPROW row = rowCopy ? buffer.data() : target;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (rowCopy) std::memcpy(target, row, rowBytes);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

void bareEncode(const Image& pixels, unsigned char* output, unsigned long capacity) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned long size = capacity;
    ::jpeg_mem_dest(&cinfo, &output, &size);
    cinfo.image_width = pixels.width;
    cinfo.image_height = pixels.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = pixels.data + cinfo.next_scanline * pixels.width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

void ImageCompress(benchmark::State& state) {
    for (auto _ : state) {
        Image jpeg, pixels;
        jpeg.size = g_jpegDataLength;
        jpeg.data = new unsigned char[jpeg.size];
        std::copy(g_jpegData, g_jpegData + g_jpegDataLength, jpeg.data);
        jpegDecompress(&jpeg, &pixels);
        std::vector<unsigned char> output(1048576);
        const double bare = bestRate([&] { bareEncode(pixels, output.data(), output.size()); }, 480000);
        report(state, &JpegCompress::factory, kImageCompress, bare);
    }
}

void ImageDecompress(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<unsigned char> jpeg(g_jpegData, g_jpegData + g_jpegDataLength);
        std::vector<unsigned char> pixels(1440000);
        const double bare = bestRate([&] { bareDecode(jpeg.data(), jpeg.size(), pixels.data(), true); }, 480000);
        state.counters["library_only"] =
            bestRate([&] { bareDecode(jpeg.data(), jpeg.size(), pixels.data(), false); }, 480000);
        report(state, &JpegDecompress::factory, kImageDecompress, bare);
    }
}

// A precompiled call of benchmark(): no chunk compilation, no threads.
void LuaSieve(benchmark::State& state) {
    for (auto _ : state) {
        lua_State* interpreter = newScriptInterpreter(luaScript());
        const double bare = bestRate([&] {
            lua_getglobal(interpreter, "benchmark");
            lua_pcall(interpreter, 0, 0, 0);
        }, Lua::kNumbersPerCall);
        lua_close(interpreter);
        report(state, &Lua::factory, kLua, bare);
    }
}

BENCHMARK(TextCompress)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(TextDecompress)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ImageCompress)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ImageDecompress)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(LuaSieve)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zephyrant

BENCHMARK_MAIN();
