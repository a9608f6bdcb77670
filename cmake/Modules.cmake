# Test programs are mostly test-framework templates. In the sanitised build
# they compile unoptimised with line tables only, which halves their build
# time while the engine code under test keeps its -O1 instrumented build; the
# framework headers are precompiled once per program.
#
#   ql_test_target(<target>)
function(ql_test_target target)
    if(VMR4_SANITIZE)
        target_compile_options(${target} PRIVATE -O0 -g1)
    endif()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <functional> <memory> <string> <vector>)
endfunction()

# Registers a GoogleTest program with CTest, with the given environment
# ("NAME=value" items). With VMR4_TEST_EACH_CASE every test case is its own
# CTest test (handy for -R while working on one area); without it each program
# is one CTest test that runs all its cases in one process, which is what the
# full test run uses: process start-up under the sanitisers costs more than
# most cases.
#
#   ql_add_gtest(<target> [<env>...])
function(ql_add_gtest target)
    if(VMR4_TEST_EACH_CASE)
        gtest_discover_tests(${target}
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            PROPERTIES ENVIRONMENT "${ARGN}"
            DISCOVERY_TIMEOUT 60
            NO_PRETTY_VALUES)
    else()
        add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "${ARGN}")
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
        add_executable(${target}_tests ${tests})
        ql_test_target(${target}_tests)
        target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
        ql_add_gtest(${target}_tests "QL_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
    endif()
endfunction()
