# Test sources are mostly test-framework templates: in the sanitised build they
# compile unoptimised and with line tables only, which halves their build time
# while the engine code under test keeps its -O1 instrumented build.
function(ql_test_sources)
    if(VMR4_SANITIZE)
        set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "-O0;-g1")
    endif()
endfunction()

# One static library per folder: every .cpp of the folder but its *_test.cpp
# files, which become the folder's test program.
#
#   ql_library(<target> [LINKS <libs>...] [PUBLIC_INCLUDE <dir>])
#
# The library's include root is the repository root, so code includes
# "core/platform/str.h" or "host/os/thread.h".
function(ql_library target)
    cmake_parse_arguments(ARG "" "" "LINKS;TEST_LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(tests)
        list(REMOVE_ITEM sources ${tests})
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
    if(VMR4_TESTS AND tests)
        ql_test_sources(${tests})
        add_executable(${target}_tests ${tests})
        target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
        gtest_discover_tests(${target}_tests
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            PROPERTIES ENVIRONMENT "QL_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures"
            DISCOVERY_TIMEOUT 60
            NO_PRETTY_VALUES)
    endif()
endfunction()
