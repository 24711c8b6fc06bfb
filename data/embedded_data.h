// The compiled-in input data of the workloads, embedded from the files in data/ at build time.
#pragma once

namespace zephyrant {

extern const unsigned char g_bzip2Data[];  // bzip2 stream of the English text
extern const int g_bzip2DataLength;
extern const unsigned char g_jpegData[];  // the 800 x 600 photograph
extern const int g_jpegDataLength;
extern const unsigned char g_luaData[];  // bzip2 stream of the Lua script
extern const int g_luaDataLength;

}  // namespace zephyrant
