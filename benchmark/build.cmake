# Compile rules of single workload sources.

# Plain loops that must stay loops: without this the compiler turns the zero-store loop into a
# memset call and the copy loops into memcpy calls, which measure the library instead. The flag
# is GCC's; clang builds (fuzzing, sanitizers) measure nothing.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
set_property(SOURCE
    ${CMAKE_SOURCE_DIR}/benchmark/memory.cpp
    ${CMAKE_SOURCE_DIR}/benchmark/stream_kernels.cpp
    ${CMAKE_SOURCE_DIR}/benchmark/stream_sse2.cpp
    ${CMAKE_SOURCE_DIR}/benchmark/stream_avx2.cpp
    ${CMAKE_SOURCE_DIR}/benchmark/stream_avx512.cpp
    ${CMAKE_SOURCE_DIR}/benchmark/stream_neon.cpp
    APPEND PROPERTY COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
endif()
