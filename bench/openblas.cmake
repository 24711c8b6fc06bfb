# OpenBLAS, the reference rate for the dot product's vector kernels. Optional and linked only into
# bench_dot_product, which leaves its OpenBLAS measurement out when the library is missing.
if(TARGET bench_dot_product)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(OPENBLAS QUIET IMPORTED_TARGET openblas)
    endif()
    if(OPENBLAS_FOUND)
        target_link_libraries(bench_dot_product PRIVATE PkgConfig::OPENBLAS)
        target_compile_definitions(bench_dot_product PRIVATE ZEPHYRANT_HAVE_OPENBLAS=1)
    endif()
endif()
