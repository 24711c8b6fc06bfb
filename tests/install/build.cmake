# The installed tree, the manual pages and their benchmark table.
add_test(NAME installed_tree
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/installed_tree_test.sh ${CMAKE_BINARY_DIR}
                 ${PROJECT_VERSION} ${ZEPHYRANT_WEB_ADDRESS})
set_tests_properties(installed_tree PROPERTIES LABELS install TIMEOUT 120)

add_test(NAME man_pages_render
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/man_lint_test.sh
                 ${CMAKE_BINARY_DIR}/man/zephyrant.1 ${CMAKE_BINARY_DIR}/man/zephyrant-server.1)
set_tests_properties(man_pages_render PROPERTIES LABELS install SKIP_RETURN_CODE 77 TIMEOUT 120)

# The two Debian packages: what each holds and what each depends on; lintian where installed.
if(TARGET zephyrant-server)
    add_test(NAME debian_packages
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/packages_test.sh ${CMAKE_BINARY_DIR}
                     ${PROJECT_VERSION})
    set_tests_properties(debian_packages PROPERTIES LABELS install TIMEOUT 300)
endif()
