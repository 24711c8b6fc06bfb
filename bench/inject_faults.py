#!/usr/bin/env python3
"""Puts faults into a scratch copy of the sources, never into the product's tree.

Usage: inject_faults.py <scratch source folder>
       inject_faults.py --list     (the faults' names)

Each fault is code at one site of one workload, named "<code><class>": class a a wrong answer,
b work partly done or skipped, c a changed constant, d a library call that reports success and
does less (or other) work. Lower-case faults act only in the third timed run of worker 0 of the
first instance (a run that is neither the first nor the last); "C" faults change the constant
for good, in the construction's work too. The environment variable ZFAULT picks the one fault
that acts in a run of the scratch program (run it with -b <code>); bench/inject_faults.sh
builds and runs them all.
"""
import os
import sys

HOOK = r'''// Fault switch of the scratch fault-injection build.
#pragma once
#include <cstdlib>
#include <cstring>
namespace zephyrant {
extern thread_local bool zfaultArmed;
inline bool zfault(const char* name) {
    const char* chosen = std::getenv("ZFAULT");
    if (chosen == nullptr || std::strcmp(chosen, name) != 0) return false;
    return name[std::strlen(name) - 1] == 'C' || zfaultArmed;
}
}  // namespace zephyrant
'''

# (file, old text, new text): old must occur exactly once.
PATCHES = [
    # The switch: armed in the third thread start of worker 0 in the process.
    ("framework/benchmark.cpp", "    if (!skip) owner->worker(index);",
     "    static int starts = 0;\n"
     "    zfaultArmed = index == 0 && ++starts == 3;\n"
     "    if (!skip) owner->worker(index);\n"
     "    zfaultArmed = false;"),
    ("framework/benchmark.cpp", "namespace zephyrant {\nnamespace {",
     "namespace zephyrant {\nthread_local bool zfaultArmed = false;\nnamespace {"),

    # 101 Blowfish
    ("benchmark/blowfish.cpp", "    const BlowfishSchedule& tables = *schedule;",
     "    static BlowfishSchedule altered = *schedule;\n"
     "    static const bool once = (altered.p[3] ^= 0x100, true);\n"
     "    (void)once;\n"
     "    const BlowfishSchedule& tables = zfault(\"101c\") ? altered : *schedule;\n"
     "    const unsigned limit = zfault(\"101b\") ? blockCount / 2 : blockCount;\n"
     "    const bool flip = zfault(\"101a\");"),
    ("benchmark/blowfish.cpp", "    for (; block < blockCount; ++block) {\n        encipherBlock(tables, xl, xr);",
     "    for (; block < limit; ++block) {\n        encipherBlock(tables, xl, xr);\n"
     "        if (flip && block == 77) xr ^= 1;"),

    # 102 Text Compress, 103 Text Decompress
    ("benchmark/bzip2.cpp",
     "    const int status = BZ2_bzBuffToBuffCompress(compressedBuffers[index], &length, textBuffers[index],\n"
     "                                                textSize, 1, 0, 0);",
     "    const unsigned source = zfault(\"102b\") ? textSize / 2 : textSize;\n"
     "    int status = BZ_OK;\n"
     "    if (zfault(\"102d\")) {\n"
     "        length = static_cast<unsigned>(g_bzip2DataLength);\n"
     "    } else {\n"
     "        status = BZ2_bzBuffToBuffCompress(compressedBuffers[index], &length, textBuffers[index],\n"
     "                                          source, zfault(\"102c\") ? 9 : 1, 0, 0);\n"
     "    }\n"
     "    if (zfault(\"102a\")) compressedBuffers[index][5000] ^= 4;"),
    ("benchmark/bzip2.cpp",
     "    const int status = BZ2_bzBuffToBuffDecompress(textBuffers[index], &length, compressedBuffers[index],\n"
     "                                                  g_bzip2DataLength, 1, 0);",
     "    int status = BZ_OK;\n"
     "    if (zfault(\"103d\")) {\n"
     "        length = textSize;\n"
     "    } else {\n"
     "        if (zfault(\"103b\")) length = textSize / 2;\n"
     "        status = BZ2_bzBuffToBuffDecompress(textBuffers[index], &length, compressedBuffers[index],\n"
     "                                            g_bzip2DataLength, zfault(\"103c\") ? 0 : 1, 0);\n"
     "        if (zfault(\"103b\")) { status = BZ_OK; length = textSize; }\n"
     "    }\n"
     "    if (zfault(\"103a\")) textBuffers[index][70000] ^= 4;"),

    # 104 Image Compress (the encoder's settings live in image.cpp)
    ("benchmark/image.cpp", "    jpeg_set_quality(&cinfo, 100, TRUE);",
     "    jpeg_set_quality(&cinfo, zfault(\"104c\") || zfault(\"104C\") ? 98 : 100, TRUE);"),
    ("benchmark/jpeg_compress.cpp", "    const bool encoded = jpegCompress(&image, &outputs[index]);",
     "    Image half;\n"
     "    half.width = image.width;\n"
     "    half.height = image.height / 2;\n"
     "    half.data = image.data;\n"
     "    const bool encoded = zfault(\"104d\") ? true\n"
     "                         : jpegCompress(zfault(\"104b\") ? &half : &image, &outputs[index]);\n"
     "    half.data = nullptr;\n"
     "    if (zfault(\"104a\")) outputs[index].data[20000] ^= 4;"),

    # 105 Image Decompress (rows and transform in image.cpp)
    ("benchmark/image.cpp", "    while (cinfo->output_scanline < cinfo->output_height) {",
     "    const JDIMENSION rows = zfault(\"105b\") ? cinfo->output_height / 2 : cinfo->output_height;\n"
     "    while (cinfo->output_scanline < rows) {"),
    ("benchmark/image.cpp", "    jpeg_finish_decompress(&cinfo);",
     "    if (zfault(\"105b\")) jpeg_abort_decompress(&cinfo); else jpeg_finish_decompress(&cinfo);"),
    ("benchmark/image.cpp", "    cinfo.out_color_space = JCS_RGB;",
     "    cinfo.out_color_space = JCS_RGB;\n"
     "    if (zfault(\"105c\") || zfault(\"105C\")) cinfo.dct_method = JDCT_IFAST;"),
    ("benchmark/jpeg_decompress.cpp", "    jpegDecompress(&jpeg, &pixels);\n    const unsigned decoded",
     "    if (zfault(\"105d\")) {\n"
     "        pixels.width = 800;\n"
     "        pixels.height = 600;\n"
     "        pixels.data = new unsigned char[800 * 600 * 3];\n"
     "    } else {\n"
     "        jpegDecompress(&jpeg, &pixels);\n"
     "    }\n"
     "    if (zfault(\"105a\")) pixels.data[123456] ^= 4;\n"
     "    const unsigned decoded"),

    # 107 Lua
    ("benchmark/lua.cpp", "void Lua::worker(int index) { runChunk(states[index], \"benchmark()\"); }",
     "void Lua::worker(int index) {\n"
     "    if (zfault(\"107d\")) return;\n"
     "    if (zfault(\"107b\")) {\n"
     "        runChunk(states[index], \"local p = {} nsieve(p, 160000) nsieve(p, 80000)\");\n"
     "    } else if (zfault(\"107c\")) {\n"
     "        runChunk(states[index], \"local p = {} for i = 0, 2 do nsieve(p, 2^(4 - i) * 9000) end\");\n"
     "    } else {\n"
     "        runChunk(states[index], \"benchmark()\");\n"
     "    }\n"
     "    if (zfault(\"107a\")) runChunk(states[index], \"local c = sieveCounts; c[2] = c[2] + 1\");\n"
     "}"),

    # 201 Mandelbrot
    ("benchmark/mandelbrot.cpp", "    int n = 0;\n    for (;;) {",
     "    int n = 0;\n    const int limit = zfault(\"201c\") ? 254 : kMaxIterations;\n    for (;;) {"),
    ("benchmark/mandelbrot.cpp", "        if (dr * dr + di * di >= 4.0 || n == kMaxIterations) return n;",
     "        if (dr * dr + di * di >= 4.0 || n == limit) return n;"),
    ("benchmark/mandelbrot.cpp", "    for (int i = 0; i < width; ++i, column += 1.0) {",
     "    const int columns = zfault(\"201b\") ? width - 1 : width;\n"
     "    for (int i = 0; i < columns; ++i, column += 1.0) {"),
    ("benchmark/mandelbrot.cpp", "    return operations + 8ULL * width * height;",
     "    return operations + 8ULL * width * height + (zfault(\"201a\") ? 14 : 0);"),

    # 202 Dot Product (both forms)
    ("benchmark/dot_product.cpp",
     "    const float product = dotProductScalar(inputA[index], inputB[index], length, repetitions);",
     "    float product = dotProductScalar(inputA[index], inputB[index],\n"
     "                                     zfault(\"202c\") ? length - 8 : length,\n"
     "                                     zfault(\"202b\") ? repetitions / 3 : repetitions);\n"
     "    if (zfault(\"202a\")) product += 1.0f / 1024;"),
    ("benchmark/dot_product.cpp",
     "    const float product = vectorKernel(inputA[index], inputB[index], length, repetitions);",
     "    float product = vectorKernel(inputA[index], inputB[index],\n"
     "                                 zfault(\"202c\") ? length - 8 : length,\n"
     "                                 zfault(\"202b\") ? repetitions / 3 : repetitions);\n"
     "    if (zfault(\"202a\")) product += 1.0f / 1024;"),

    # 203 LU Decomposition
    ("benchmark/lu.cpp",
     "    lupDecompose(matrices[index], permutations[index], size);\n"
     "    lupSolve(matrices[index], permutations[index], rightHandSides[index], solutions[index],\n"
     "             intermediates[index], size);",
     "    lupDecompose(matrices[index], permutations[index], zfault(\"203c\") ? size - 1 : size);\n"
     "    if (!zfault(\"203b\"))\n"
     "        lupSolve(matrices[index], permutations[index], rightHandSides[index], solutions[index],\n"
     "                 intermediates[index], size);\n"
     "    if (zfault(\"203a\")) solutions[index][size / 2] *= 1.0001;"),

    # 204 Primality Test
    ("benchmark/prime/prime.cpp",
     "    for (int i = 1; i < iterations; ++i) {\n"
     "        lucas_square(x, fftLength, ctx);\n"
     "        x[0] = x[0] + (-2.0);\n"
     "    }",
     "    const int last = zfault(\"204b\") ? iterations - 1 : iterations;\n"
     "    const double two = zfault(\"204c\") ? 1.0 : 2.0;\n"
     "    for (int i = 1; i < last; ++i) {\n"
     "        lucas_square(x, fftLength, ctx);\n"
     "        x[0] = x[0] + (-two);\n"
     "    }\n"
     "    if (zfault(\"204a\")) x[1000] += 1.0;"),

    # 205 Sharpen, 206 Blur (weights and the pass's rows)
    ("benchmark/convolution.cpp", "const float sharpenKernel[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};",
     "const float sharpenKernel[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};\n"
     "const float sharpenAltered[9] = {0, -1, 0, -1, 5, -1, 0, -1, 1};\n"
     "const float blurAltered[25] = {1, 4,  6,  4,  1, 4, 16, 24, 16, 4, 6, 24, 36,\n"
     "                               24, 6, 4, 16, 24, 16, 4, 1, 4,  6,  4, 2};"),
    ("benchmark/convolution.cpp", "    for (int y = 0; y < output->height; ++y) {",
     "    const int rows = zfault(\"205b\") || zfault(\"206b\") ? output->height - 3 : output->height;\n"
     "    for (int y = 0; y < rows; ++y) {"),
    ("benchmark/convolution.cpp",
     "void Convolution::worker3x3(int index) { filter(index, sharpenKernel, 1, 1.0f); }\n\n"
     "void Convolution::worker5x5(int index) { filter(index, blurKernel, 2, 256.0f); }",
     "void Convolution::worker3x3(int index) {\n"
     "    filter(index, zfault(\"205c\") ? sharpenAltered : sharpenKernel, 1, 1.0f);\n"
     "    if (zfault(\"205a\")) outputs[index].data[54321] ^= 4;\n"
     "}\n\n"
     "void Convolution::worker5x5(int index) {\n"
     "    filter(index, blurKernel, 2, zfault(\"206c\") ? 255.0f : 256.0f);\n"
     "    if (zfault(\"206a\")) outputs[index].data[54321] ^= 4;\n"
     "    if (zfault(\"206C\")) filter(index, blurAltered, 2, 256.0f);\n"
     "}"),

    # 302 Read Sequential, 304 Write Sequential
    ("benchmark/memory.cpp",
     "    if (parameters->type == kReadSequential) workerSums[index] = readLoop(buffers[index]);\n"
     "    if (parameters->type == kWriteSequential) writeLoop(buffers[index], writeValue);",
     "    const unsigned whole = wordCount;\n"
     "    if (zfault(\"302b\") || zfault(\"304b\")) wordCount = whole - whole / 3;\n"
     "    if (parameters->type == kReadSequential) workerSums[index] = readLoop(buffers[index]);\n"
     "    if (parameters->type == kWriteSequential) writeLoop(buffers[index], writeValue);\n"
     "    wordCount = whole;\n"
     "    if (zfault(\"302a\")) workerSums[index] += 1;\n"
     "    if (zfault(\"304a\")) buffers[index][4321] ^= 1;\n"
     "    if (zfault(\"304c\")) writeLoop(buffers[index], writeValue - 1);"),
    ("benchmark/memory.cpp",
     "        sum = sum + words[i] + words[i + 1] + words[i + 2] + words[i + 3];",
     "        sum = sum + words[i] + words[i + 1] + words[i + 2] + (zfault(\"302c\") ? 0 : words[i + 3]);"),

    # 306 Stdlib Allocate
    ("benchmark/memory_allocate.cpp", "    if (!churnAllocations(heap, replacements)) {",
     "    if (zfault(\"306d\")) return;\n"
     "    if (!churnAllocations(heap, zfault(\"306b\") ? replacements / 2 : replacements)) {"),
    ("benchmark/memory_allocate.cpp",
     "    if (recorded) workerCounts[index] = heap.counts;",
     "    if (zfault(\"306a\")) heap.counts.releasedAddresses += 64;\n"
     "    if (recorded) workerCounts[index] = heap.counts;"),

    # 306e: an allocator that hands out one static block and frees nothing; 306f: one that
    # hands out the same static block on every 600th call (and never frees it)
    ("benchmark/memory_allocate.cpp", "        void* block = std::malloc(bytes);",
     "        static thread_local unsigned calls = 0;\n"
     "        const bool faked = zfault(\"306e\") || (zfault(\"306f\") && ++calls % 600 == 0);\n"
     "        void* block = faked ? static_cast<void*>(fakeBlock) : std::malloc(bytes);"),
    ("benchmark/memory_allocate.cpp", "        std::free(block);",
     "        if (block != static_cast<void*>(fakeBlock)) std::free(block);"),
    ("benchmark/memory_allocate.cpp", "// The platform allocator, called exactly",
     "char fakeBlock[8192];  // room for the slot table\n\n// The platform allocator, called exactly"),

    # 307 Stdlib Write, 308 Stdlib Copy
    ("benchmark/memory_library.cpp",
     "    if (parameters->type == kStdlibWrite) std::memset(targetBuffers[index], 0, bufferSize);\n"
     "    if (parameters->type == kStdlibCopy) {\n"
     "        std::memcpy(targetBuffers[index], sourceBuffers[index], bufferSize);\n"
     "    }",
     "    const unsigned size = zfault(\"307b\") || zfault(\"308b\") ? bufferSize - 4096 : bufferSize;\n"
     "    if (parameters->type == kStdlibWrite && !zfault(\"307d\"))\n"
     "        std::memset(targetBuffers[index], zfault(\"307c\") ? 1 : 0, size);\n"
     "    if (parameters->type == kStdlibCopy && !zfault(\"308d\")) {\n"
     "        std::memcpy(targetBuffers[index], sourceBuffers[index], size);\n"
     "    }\n"
     "    if (zfault(\"307a\") || zfault(\"308a\")) targetBuffers[index][777777] ^= 2;"),

    # 401-404 Stream
    ("benchmark/stream.cpp",
     "    if (kernel != nullptr) kernel(a[index], b[index], c[index], elementCount);",
     "    const bool part = zfault(\"401b\") || zfault(\"402b\") || zfault(\"403b\") || zfault(\"404b\");\n"
     "    if (kernel != nullptr) kernel(a[index], b[index], c[index], part ? elementCount - 100 : elementCount);\n"
     "    if (zfault(\"401a\") || zfault(\"402a\") || zfault(\"403a\") || zfault(\"404a\"))\n"
     "        written(index)[4242] += 1.0f;"),
    ("benchmark/stream_kernels.h", "constexpr float kStreamFactor = 3.0f;",
     "const float kStreamFactor = getenv(\"ZFAULT\") && (std::strcmp(getenv(\"ZFAULT\"), \"402C\") == 0 ||\n"
     "                            std::strcmp(getenv(\"ZFAULT\"), \"404C\") == 0) ? 2.0f : 3.0f;"),
]


def fault_names():
    import re
    names = set()
    for _, _, new in PATCHES:
        names.update(re.findall(r'"([0-9]{3}[a-zA-Z])"', new))
    return sorted(names)


def main():
    if sys.argv[1] == "--list":
        print(" ".join(fault_names()))
        return
    root = sys.argv[1]
    with open(os.path.join(root, "framework/zfault.h"), "w") as hook:
        hook.write(HOOK)
    patched = set()
    for name, old, new in PATCHES:
        path = os.path.join(root, name)
        with open(path) as source:
            text = source.read()
        if text.count(old) != 1:
            sys.exit("inject_faults.py: %s: site not found once: %s" % (name, old.splitlines()[0]))
        text = text.replace(old, new)
        if name not in patched:
            first = text.index("#include")
            text = text[:first] + '#include <cstring>\n#include "framework/zfault.h"\n' + text[first:]
            patched.add(name)
        with open(path, "w") as source:
            source.write(text)


if __name__ == "__main__":
    main()
