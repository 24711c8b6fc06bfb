# The hostile-document writer signs documents with the server's own checksum code.
if(TARGET zephyrant_server_lib)
    target_link_libraries(bench_hostile_documents PRIVATE zephyrant_server_lib)
else()
    set_target_properties(bench_hostile_documents PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
