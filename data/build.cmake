# Embeds the workload data files into zephyrant_data as C++ arrays, regenerated when a file changes.
set(ZEPHYRANT_EMBEDDED_DATA moby_dick.txt.bz2=g_bzip2Data earth.jpg=g_jpegData sieve.lua.bz2=g_luaData)
foreach(entry ${ZEPHYRANT_EMBEDDED_DATA})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 data_file)
    list(GET pair 1 symbol)
    set(input ${CMAKE_SOURCE_DIR}/data/${data_file})
    set(output ${CMAKE_BINARY_DIR}/generated/data/${symbol}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
                -P ${CMAKE_SOURCE_DIR}/data/embed_file.cmake
        DEPENDS ${input} ${CMAKE_SOURCE_DIR}/data/embed_file.cmake
        COMMENT "Embedding data/${data_file}"
        VERBATIM)
    target_sources(zephyrant_data PRIVATE ${output})
endforeach()
