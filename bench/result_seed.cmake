# The bulk seeder writes straight into the server's tables: SQLite through the store's session,
# PostgreSQL by COPY through libpq.
if(TARGET zephyrant_server_lib)
    target_link_libraries(bench_result_seed PRIVATE zephyrant_server_lib PkgConfig::LIBPQ)
else()
    set_target_properties(bench_result_seed PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
