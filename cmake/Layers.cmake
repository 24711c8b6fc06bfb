# The layers: one static library per folder, which may include and link only the folders it names
# (and what those name). A layer reaches headers through build/layers/<folder>/, a directory of
# links to exactly its own folder and the folders below it, so an include of any other folder is
# not found and fails the build. tests/layering checks the same order in the sources.
#
# Bottom first; a folder names only folders above it in this list.
set(ZEPHYRANT_LAYERS document data framework sysinfo catalogue measurement benchmark output submit
                     driver cli server)
set(ZEPHYRANT_USES_document)
set(ZEPHYRANT_USES_data)
set(ZEPHYRANT_USES_framework)
set(ZEPHYRANT_USES_sysinfo document framework)
set(ZEPHYRANT_USES_catalogue framework)
set(ZEPHYRANT_USES_measurement framework sysinfo)
set(ZEPHYRANT_USES_benchmark data framework)
set(ZEPHYRANT_USES_output catalogue document framework measurement sysinfo)
set(ZEPHYRANT_USES_submit document)
set(ZEPHYRANT_USES_driver benchmark catalogue document framework measurement output sysinfo)
set(ZEPHYRANT_USES_cli catalogue document driver output submit)
set(ZEPHYRANT_USES_server catalogue cli document output submit)

# ZEPHYRANT_REACH_<folder>: the folder and every folder it may include, directly or not.
foreach(layer ${ZEPHYRANT_LAYERS})
    set(reach ${layer})
    foreach(used ${ZEPHYRANT_USES_${layer}})
        if(NOT DEFINED ZEPHYRANT_REACH_${used})
            message(FATAL_ERROR "layer ${layer} uses ${used}, which is not below it")
        endif()
        list(APPEND reach ${ZEPHYRANT_REACH_${used}})
    endforeach()
    list(REMOVE_DUPLICATES reach)
    set(ZEPHYRANT_REACH_${layer} ${reach})
endforeach()

# The include roots of a layer: links to its reach in the sources and in the generated headers.
function(zephyrant_layer_includes target layer)
    set(root ${CMAKE_BINARY_DIR}/layers/${layer})
    foreach(kind source generated)
        file(REMOVE_RECURSE ${root}/${kind})
        file(MAKE_DIRECTORY ${root}/${kind})
    endforeach()
    foreach(folder ${ZEPHYRANT_REACH_${layer}})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/source/${folder} SYMBOLIC)
        file(CREATE_LINK ${CMAKE_BINARY_DIR}/generated/${folder} ${root}/generated/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PRIVATE ${root}/source ${root}/generated)
endfunction()

# zephyrant_<folder>: the folder's sources for this platform, with the flags its kernels need.
function(zephyrant_add_layer layer)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.cpp)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${layer}/main.cpp)
    zephyrant_filter_platform_sources(sources)
    zephyrant_set_kernel_flags(sources)
    add_library(zephyrant_${layer} STATIC ${sources})
    zephyrant_layer_includes(zephyrant_${layer} ${layer})
    foreach(used ${ZEPHYRANT_USES_${layer}})
        target_link_libraries(zephyrant_${layer} PUBLIC zephyrant_${used})
    endforeach()
    target_link_libraries(zephyrant_${layer} PUBLIC ${ZEPHYRANT_LIBRARIES})
endfunction()
