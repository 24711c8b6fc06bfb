# The program on odd and hostile input: load-mode paths, declared entities, huge scores, edited
# documents, failed writes and exit statuses (a few seconds; no suite run).
add_test(NAME hostile_input
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/hostile_input_test.sh $<TARGET_FILE:zephyrant>
                 ${CMAKE_SOURCE_DIR}/tests/cli)
set_tests_properties(hostile_input PROPERTIES LABELS cli TIMEOUT 300)
