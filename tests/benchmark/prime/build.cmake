# Confirms, when Python is present, that the checked-in Lucas-Lehmer fixtures are what Python's
# exact integers give.
find_program(ZEPHYRANT_PYTHON3 python3)
if(ZEPHYRANT_PYTHON3)
    add_test(NAME LucasLehmerFixturesMatchPython
             COMMAND ${ZEPHYRANT_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/lucas_lehmer_fixtures.py
                     --check ${CMAKE_SOURCE_DIR}/tests/benchmark/prime/lucas_lehmer_fixtures.h)
    set_tests_properties(LucasLehmerFixturesMatchPython PROPERTIES LABELS fixtures TIMEOUT 120)
endif()
