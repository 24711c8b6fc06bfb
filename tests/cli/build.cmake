# The program on odd and hostile input: load-mode paths, declared entities, huge scores, edited
# documents, failed writes and exit statuses (a few seconds; no suite run).
add_test(NAME hostile_input
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/hostile_input_test.sh $<TARGET_FILE:zephyrant>
                 ${CMAKE_SOURCE_DIR}/tests/cli)
set_tests_properties(hostile_input PROPERTIES LABELS cli TIMEOUT 300)

# The program with one worker's output spoiled from the start, and the script that runs it as a
# user would: the wrong-result lines, the exit status, the refused upload, the stress summary.
add_executable(zephyrant_spoiled ${CMAKE_SOURCE_DIR}/cli/main.cpp ${CMAKE_SOURCE_DIR}/tests/cli/spoiled_worker.cpp)
target_link_libraries(zephyrant_spoiled PRIVATE zephyrant_core)
add_test(NAME wrong_results
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/wrong_results_test.sh $<TARGET_FILE:zephyrant_spoiled>)
set_tests_properties(wrong_results PROPERTIES LABELS cli TIMEOUT 900)

# The interference warning and the JSON export on the real program, by runs whose outcome does not
# depend on the machine's load (an unknown code; a busy loop on the program's one processor).
add_test(NAME interference
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/interference_test.sh $<TARGET_FILE:zephyrant>)
set_tests_properties(interference PROPERTIES LABELS cli TIMEOUT 180)

# A refused allocation in the real program: status 1 and the message (its own address-space limit).
add_test(NAME out_of_memory
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/out_of_memory_test.sh $<TARGET_FILE:zephyrant>)
set_tests_properties(out_of_memory PROPERTIES LABELS cli TIMEOUT 120)
