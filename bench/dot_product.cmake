# The dot product bench also runs reference loops: hand-written ones and a plain loop compiled
# for this very processor; that source belongs to this target only.
if(TARGET bench_dot_product)
    set(ZEPHYRANT_DOT_NATIVE ${CMAKE_SOURCE_DIR}/bench/dot_product_native/reference_kernels.cpp)
    target_sources(bench_dot_product PRIVATE ${ZEPHYRANT_DOT_NATIVE})
    set_property(SOURCE ${ZEPHYRANT_DOT_NATIVE} APPEND PROPERTY COMPILE_OPTIONS -O3 -march=native)
endif()
