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
    ("framework/benchmark.cpp", "    owner->worker(index);",
     "    static int starts = 0;\n"
     "    zfaultArmed = index == 0 && ++starts == 3;\n"
     "    owner->worker(index);\n"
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
    ("benchmark/blowfish.cpp", "    for (; block < blocks; ++block) {\n        encipherBlock(tables, xl, xr);",
     "    for (; block < limit; ++block) {\n        encipherBlock(tables, xl, xr);\n"
     "        if (flip && block == 77) xr ^= 1;"),

    # 102 Text Compress, 103 Text Decompress. 103c changes an entry of the compiled-in stream the
    # run decompresses; a changed small-mode switch changes no byte of the text, and only the unit
    # test BZip2Test.LibraryArgumentsAreTheStatedSettings holds it.
    ("benchmark/bzip2.cpp",
     "    const unsigned source = cutShort(index) ? textSize - 1 : textSize;  // the seam's short call\n"
     "    const int status = BZ2_bzBuffToBuffCompress(compressedBuffers[index], &length, textBuffers[index],\n"
     "                                                source, kBlockSize, kVerbosity, kWorkFactor);",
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
     "                                                  g_bzip2DataLength, kSmallMode, kVerbosity);",
     "    int status = BZ_OK;\n"
     "    if (zfault(\"103d\")) {\n"
     "        length = textSize;\n"
     "    } else {\n"
     "        if (zfault(\"103b\")) length = textSize / 2;\n"
     "        if (zfault(\"103c\")) compressedBuffers[index][200000] ^= 0x10;\n"
     "        status = BZ2_bzBuffToBuffDecompress(textBuffers[index], &length, compressedBuffers[index],\n"
     "                                            g_bzip2DataLength, kSmallMode, kVerbosity);\n"
     "        if (zfault(\"103b\")) { status = BZ_OK; length = textSize; }\n"
     "    }\n"
     "    if (zfault(\"103a\")) textBuffers[index][70000] ^= 4;"),

    # 104 Image Compress (the encoder's settings live in image.cpp)
    ("benchmark/image.cpp", "    jpeg_set_quality(&cinfo, 100, TRUE);",
     "    jpeg_set_quality(&cinfo, zfault(\"104c\") || zfault(\"104C\") ? 98 : 100, TRUE);"),
    ("benchmark/jpeg_compress.cpp",
     "    const bool encoded =\n"
     "        cutShort(index) ? compressAllButLastRow(index) : jpegCompress(&image, &outputs[index]);",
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
    ("benchmark/lua.cpp",
     "void Lua::worker(int index) {\n"
     "    runChunk(states[index], cutShort(index) ? \"local p = {} nsieve(p, 160000) nsieve(p, 80000)\"\n"
     "                                            : \"benchmark()\");\n"
     "}",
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
    ("benchmark/mandelbrot.cpp", "    for (int i = 0; i < columns; ++i, column += 1.0) {",
     "    const int reached = zfault(\"201b\") ? columns - 1 : columns;\n"
     "    for (int i = 0; i < reached; ++i, column += 1.0) {"),
    ("benchmark/mandelbrot.cpp", "    return operations + 8ULL * width * height;",
     "    return operations + 8ULL * width * height + (zfault(\"201a\") ? 14 : 0);"),

    # 202 Dot Product (both forms)
    ("benchmark/dot_product.cpp",
     "    const float product = dotProductScalar(inputA[index], inputB[index], length, passes);",
     "    float product = dotProductScalar(inputA[index], inputB[index],\n"
     "                                     zfault(\"202c\") ? length - 8 : length,\n"
     "                                     zfault(\"202b\") ? passes / 3 : passes);\n"
     "    if (zfault(\"202a\")) product += 1.0f / 1024;"),
    ("benchmark/dot_product.cpp",
     "    const float product = vectorKernel(inputA[index], inputB[index], length, passes);",
     "    float product = vectorKernel(inputA[index], inputB[index],\n"
     "                                 zfault(\"202c\") ? length - 8 : length,\n"
     "                                 zfault(\"202b\") ? passes / 3 : passes);\n"
     "    if (zfault(\"202a\")) product += 1.0f / 1024;"),

    # 203 LU Decomposition
    ("benchmark/lu.cpp",
     "    lupDecompose(matrices[index], permutations[index], size);\n"
     "    if (!cutShort(index))\n"
     "        lupSolve(matrices[index], permutations[index], rightHandSides[index], solutions[index],\n"
     "                 intermediates[index], size);",
     "    lupDecompose(matrices[index], permutations[index], zfault(\"203c\") ? size - 1 : size);\n"
     "    if (!zfault(\"203b\"))\n"
     "        lupSolve(matrices[index], permutations[index], rightHandSides[index], solutions[index],\n"
     "                 intermediates[index], size);\n"
     "    if (zfault(\"203a\")) solutions[index][size / 2] *= 1.0001;"),

    # 204 Primality Test
    ("benchmark/prime/prime.cpp",
     "    for (int i = 1; i < last; ++i) {\n"
     "        lucas_square(x, fftLength, ctx);\n"
     "        x[0] = x[0] + (-2.0);\n"
     "    }",
     "    const int reached = zfault(\"204b\") ? last - 1 : last;\n"
     "    const double two = zfault(\"204c\") ? 1.0 : 2.0;\n"
     "    for (int i = 1; i < reached; ++i) {\n"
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
    ("benchmark/convolution.cpp", "    for (int y = 0; y < filled; ++y) {",
     "    const int reached = zfault(\"205b\") || zfault(\"206b\") ? filled - 3 : filled;\n"
     "    for (int y = 0; y < reached; ++y) {"),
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
     "    if (parameters->type == kReadSequential) workerSums[index] = readLoop(buffers[index], count);\n"
     "    if (parameters->type == kWriteSequential) writeLoop(buffers[index], writeValue, count);",
     "    const unsigned done = zfault(\"302b\") || zfault(\"304b\") ? count - count / 3 : count;\n"
     "    if (parameters->type == kReadSequential) workerSums[index] = readLoop(buffers[index], done);\n"
     "    if (parameters->type == kWriteSequential) writeLoop(buffers[index], writeValue, done);\n"
     "    if (zfault(\"302a\")) workerSums[index] += 1;\n"
     "    if (zfault(\"304a\")) buffers[index][4321] ^= 1;\n"
     "    if (zfault(\"304c\")) writeLoop(buffers[index], writeValue - 1, count);"),
    ("benchmark/memory.cpp",
     "        sum = sum + words[i] + words[i + 1] + words[i + 2] + words[i + 3];",
     "        sum = sum + words[i] + words[i + 1] + words[i + 2] + (zfault(\"302c\") ? 0 : words[i + 3]);"),

    # 306 Stdlib Allocate
    ("benchmark/memory_allocate.cpp", "    if (!churnAllocations(heap, churned)) {",
     "    if (zfault(\"306d\")) return;\n"
     "    if (!churnAllocations(heap, zfault(\"306b\") ? churned / 2 : churned)) {"),
    ("benchmark/memory_allocate.cpp",
     "    if (recorded) workerCounts[index] = heap.counts;",
     "    if (zfault(\"306a\")) heap.counts.releasedAddresses += 64;\n"
     "    if (recorded) workerCounts[index] = heap.counts;"),

    # 306e: an allocator that hands out one static block and frees nothing; 306f: one that
    # hands out the same static block on every 600th call (and never frees it); 306g: the same
    # in the first 100,000 calls only, so that no last live block is the static one
    ("benchmark/memory_allocate.cpp", "        void* block = std::malloc(bytes);",
     "        static thread_local unsigned calls = 0;\n"
     "        const bool every600 = (zfault(\"306f\") || zfault(\"306g\")) && ++calls % 600 == 0;\n"
     "        const bool faked = zfault(\"306e\") || (every600 && (zfault(\"306f\") || calls < 100000));\n"
     "        void* block = faked ? static_cast<void*>(fakeBlock) : std::malloc(bytes);"),
    ("benchmark/memory_allocate.cpp", "        std::free(block);",
     "        if (block != static_cast<void*>(fakeBlock)) std::free(block);"),
    ("benchmark/memory_allocate.cpp", "// The platform allocator, called exactly",
     "char fakeBlock[8192];  // room for the slot table\n\n// The platform allocator, called exactly"),

    # 307 Stdlib Write, 308 Stdlib Copy
    ("benchmark/memory_library.cpp",
     "    if (parameters->type == kStdlibWrite) std::memset(targetBuffers[index], 0, bytes);\n"
     "    if (parameters->type == kStdlibCopy) std::memcpy(targetBuffers[index], sourceBuffers[index], bytes);",
     "    const unsigned size = zfault(\"307b\") || zfault(\"308b\") ? bytes - 4096 : bytes;\n"
     "    if (parameters->type == kStdlibWrite && !zfault(\"307d\"))\n"
     "        std::memset(targetBuffers[index], zfault(\"307c\") ? 1 : 0, size);\n"
     "    if (parameters->type == kStdlibCopy && !zfault(\"308d\")) {\n"
     "        std::memcpy(targetBuffers[index], sourceBuffers[index], size);\n"
     "    }\n"
     "    if (zfault(\"307a\") || zfault(\"308a\")) targetBuffers[index][777777] ^= 2;"),

    # 401-404 Stream
    ("benchmark/stream.cpp",
     "    if (kernel != nullptr) kernel(a[index], b[index], c[index], count);",
     "    const bool part = zfault(\"401b\") || zfault(\"402b\") || zfault(\"403b\") || zfault(\"404b\");\n"
     "    if (kernel != nullptr) kernel(a[index], b[index], c[index], part ? count - 100 : count);\n"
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
