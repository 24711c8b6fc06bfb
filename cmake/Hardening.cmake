# Hardening of the code that takes input from outside (options, saved files, the network):
# fortified library calls, stack protection, and read-only relocations resolved at start-up.
# The workloads and their framework stay as they are: a check inside a timed interval would be
# work that the reference machine never did.
option(ZEPHYRANT_HARDENING "Fortify and stack-protect the code outside the workloads" ON)

if(ZEPHYRANT_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(hardened_sources ${ZEPHYRANT_SOURCES} ${ZEPHYRANT_SERVER_SOURCES}
        ${CMAKE_SOURCE_DIR}/cli/main.cpp ${CMAKE_SOURCE_DIR}/server/main.cpp)
    foreach(src ${hardened_sources})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
        if(rel MATCHES "^(benchmark|framework)/")
            continue()
        endif()
        # _FORTIFY_SOURCE needs an optimised build; the Debug (sanitizer) build goes without.
        set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS
            -fstack-protector-strong
            $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
            $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    endforeach()
    foreach(program zephyrant zephyrant-server)
        if(TARGET ${program})
            target_link_options(${program} PRIVATE -Wl,-z,relro -Wl,-z,now)
        endif()
    endforeach()
endif()
