# Script tests of the result server: the pages in a headless browser, screenshots and an
# accessibility check (skipped without Chromium) and the end-to-end upload from the program.
if(TARGET zephyrant_server_lib)
    add_executable(zephyrant_sample_upload ${CMAKE_SOURCE_DIR}/tests/server/sample_upload.cpp)
    target_link_libraries(zephyrant_sample_upload PRIVATE zephyrant_server_lib zephyrant_core)
    add_dependencies(zephyrant_tests zephyrant_sample_upload)

    add_test(NAME view_screenshot
             COMMAND ${CMAKE_SOURCE_DIR}/tests/server/view_screenshot.sh
                     $<TARGET_FILE:zephyrant-server> $<TARGET_FILE:zephyrant_sample_upload>
                     ${CMAKE_BINARY_DIR}/screenshots)
    set_tests_properties(view_screenshot PROPERTIES LABELS browser SKIP_RETURN_CODE 77 TIMEOUT 240)

    # axe-core in the same browser; installs its npm packages into the build tree when missing.
    add_test(NAME page_accessibility
             COMMAND ${CMAKE_SOURCE_DIR}/tests/server/page_accessibility.sh
                     $<TARGET_FILE:zephyrant-server> $<TARGET_FILE:zephyrant_sample_upload>
                     ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/screenshots)
    set_tests_properties(page_accessibility PROPERTIES LABELS browser SKIP_RETURN_CODE 77 TIMEOUT 600)

    add_test(NAME upload_end_to_end
             COMMAND ${CMAKE_SOURCE_DIR}/tests/server/end_to_end.sh
                     $<TARGET_FILE:zephyrant_test_host> $<TARGET_FILE:zephyrant-server>
                     ${ZEPHYRANT_TEST_RESULT_HOST} ${CMAKE_SOURCE_DIR})
    # Both whole-program tests talk to the test build's result host, so they never run at once.
    set_tests_properties(upload_end_to_end PROPERTIES LABELS e2e SKIP_RETURN_CODE 77 TIMEOUT 900
                         RESOURCE_LOCK result_host)
endif()

# The store's and the server's cases on the PostgreSQL engine, beside a throw-away server
# (skipped, saying so, where PostgreSQL's programs are missing).
if(TARGET zephyrant_server_lib)
    add_test(NAME postgresql_engine
             COMMAND ${CMAKE_SOURCE_DIR}/tests/server/with_postgresql.sh
                     $<TARGET_FILE:zephyrant_tests> --gtest_filter=*/PostgreSQL --gtest_brief=1)
    set_tests_properties(postgresql_engine PROPERTIES LABELS postgresql SKIP_RETURN_CODE 77
                         TIMEOUT 600)
endif()

# A saved result uploaded later with --upload to the server named by --server (the shipped
# program; the server takes a loopback port the system picks).
if(TARGET zephyrant_server_lib)
    add_test(NAME upload_saved
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/server/upload_saved_test.sh
                     $<TARGET_FILE:zephyrant> $<TARGET_FILE:zephyrant-server>
                     ${CMAKE_SOURCE_DIR}/tests/server)
    set_tests_properties(upload_saved PROPERTIES LABELS e2e TIMEOUT 120)
endif()

# /metrics read by the Prometheus client library's parser (Debian's python3-prometheus-client,
# run by the system's Python), and the log a trusted proxy's request leaves.
if(TARGET zephyrant_server_lib)
    add_test(NAME metrics_exposition
             COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/server/metrics_exposition.py
                     $<TARGET_FILE:zephyrant-server>)
    set_tests_properties(metrics_exposition PROPERTIES LABELS server SKIP_RETURN_CODE 77
                         TIMEOUT 60)
endif()

# Two servers on one PostgreSQL database behind HAProxy, each on ports of their own: shared
# limits, client addresses, lock-out, a restart and /healthz. A second cluster (nested) is the
# database one server loses. Skipped, saying so, without PostgreSQL or HAProxy.
if(TARGET zephyrant_server_lib)
    add_test(NAME behind_proxy
             COMMAND ${CMAKE_SOURCE_DIR}/tests/server/with_postgresql.sh
                     ${CMAKE_SOURCE_DIR}/tests/server/with_postgresql.sh
                     --variable ZEPHYRANT_SPARE_POSTGRESQL
                     /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/server/behind_proxy.py
                     $<TARGET_FILE:zephyrant-server> $<TARGET_FILE:zephyrant_sample_upload>)
    set_tests_properties(behind_proxy PROPERTIES LABELS postgresql SKIP_RETURN_CODE 77
                         TIMEOUT 300)
endif()
