# The stream bench also runs the kernels compiled from plain loops for this very processor; that
# source belongs to this target only.
if(TARGET bench_stream)
    set(ZEPHYRANT_STREAM_NATIVE ${CMAKE_SOURCE_DIR}/bench/stream_native/plain_kernels.cpp)
    target_sources(bench_stream PRIVATE ${ZEPHYRANT_STREAM_NATIVE})
    set_property(SOURCE ${ZEPHYRANT_STREAM_NATIVE} APPEND PROPERTY COMPILE_OPTIONS
        -O3 -march=native -fno-tree-loop-distribute-patterns)
endif()
