# Cross build for 64-bit ARM Linux with Debian's cross toolchain (crossbuild-essential-arm64) and
# the arm64 multiarch development packages (libfoo-dev:arm64), which install their libraries under
# /usr/lib/aarch64-linux-gnu beside the host's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and package configs are found by architecture: with the library architecture set,
# CMake looks in lib/aarch64-linux-gnu and never in the host's lib/x86_64-linux-gnu. Headers are
# shared between architectures except those under include/aarch64-linux-gnu, which the cross
# compiler searches itself. Programs (pkg-config, bash) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config's cross wrapper answers from the arm64 .pc files only.
find_program(ZEPHYRANT_CROSS_PKG_CONFIG aarch64-linux-gnu-pkg-config)
if(ZEPHYRANT_CROSS_PKG_CONFIG)
    set(PKG_CONFIG_EXECUTABLE ${ZEPHYRANT_CROSS_PKG_CONFIG} CACHE FILEPATH "pkg-config for aarch64")
else()
    set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
endif()

# libpq's development package is not co-installable across architectures, so the arm64 build
# links libpq's arm64 runtime (libpq5:arm64) with the native headers, which are the same on both
# 64-bit architectures; a package config for it is written into the build tree.
# The project's try-compiles read this file again with their own binary folder; the environment
# they would set outlives them, so only the project's own configure writes it.
set(ZEPHYRANT_CROSS_LIBPQ /usr/lib/aarch64-linux-gnu/libpq.so.5)
get_property(zephyrant_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT zephyrant_in_try_compile AND NOT EXISTS /usr/lib/aarch64-linux-gnu/pkgconfig/libpq.pc AND EXISTS ${ZEPHYRANT_CROSS_LIBPQ})
    set(libpq_dir ${CMAKE_BINARY_DIR}/cross-libpq)
    file(MAKE_DIRECTORY ${libpq_dir})
    file(CREATE_LINK ${ZEPHYRANT_CROSS_LIBPQ} ${libpq_dir}/libpq.so SYMBOLIC)
    file(WRITE ${libpq_dir}/libpq.pc
         "includedir=/usr/include/postgresql\nlibdir=${libpq_dir}\n"
         "Name: libpq\nDescription: libpq (arm64 runtime)\nVersion: 15\n"
         "Cflags: -I\${includedir}\nLibs: -L\${libdir} -lpq\n")
    set(ENV{PKG_CONFIG_PATH} ${libpq_dir})
endif()

# Programs built for the target run on this machine through user-mode emulation: the build's own
# generators (the checksum key state), test discovery and ctest. The emulator loads them with the
# arm64 multiarch runtime under / (libc6:arm64 and the libraries' arm64 packages), not with the
# cross toolchain's copy under /usr/aarch64-linux-gnu: the two C libraries are separate packages
# whose versions drift apart, and the loader of one with the C library of the other corrupts the
# loader's shared state (the first thread created hangs).
find_program(ZEPHYRANT_QEMU_AARCH64 qemu-aarch64)
if(ZEPHYRANT_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEPHYRANT_QEMU_AARCH64};-L;/)
endif()
