# The upload seeder signs documents with the server's own checksum code.
if(TARGET zephyrant_server_lib)
    target_link_libraries(bench_server_seed PRIVATE zephyrant_server_lib)
else()
    set_target_properties(bench_server_seed PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
