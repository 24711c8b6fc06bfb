# The layer order in the sources: no folder includes one it may not use (cmake/Layers.cmake).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
    add_test(NAME layering COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/layering/check_layers.py
                                   ${CMAKE_SOURCE_DIR})
    add_test(NAME layering_self_check
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/layering/check_layers.py --self)
    set_tests_properties(layering layering_self_check PROPERTIES LABELS layering TIMEOUT 60)
endif()
