# Test programs are mostly test-framework templates. In the sanitised build
# they compile unoptimised with line tables only, which halves their build
# time while the engine code under test keeps its -O1 instrumented build. The
# framework headers are precompiled once, in ql_test_pch, and every test
# program reuses that one header: a copy per program would cost a hundred
# megabytes of disk and a compile each.
#
# A test program's sources compile eight to a unit: most of a test file's
# compile is the code it makes of the templates and inline functions it
# uses, which files of one program share, so a unit of eight takes less than
# half the time of eight apart. Names private to a test file (those of its
# anonymous namespace) are therefore unique within its program.
#
#   ql_test_target(<target>)
function(ql_test_options target)
    if(VMR4_SANITIZE)
        target_compile_options(${target} PRIVATE -O0 -g1)
    endif()
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
    # The window library's flags define it for every program that draws; the
    # shared header is only used where all macros match, so every test
    # program defines it (glibc no longer reads it).
    target_compile_definitions(${target} PRIVATE _REENTRANT)
endfunction()

function(ql_test_target target)
    if(NOT TARGET ql_test_pch)
        add_library(ql_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
        ql_test_options(ql_test_pch)
        # Compiled as the test programs are, position-independent for an
        # executable rather than a library, or the header would not fit them.
        set_target_properties(ql_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(ql_test_pch PRIVATE -fPIE)
        target_precompile_headers(ql_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <functional> <memory> <string>
                                  <vector>)
    endif()
    ql_test_options(${target})
    target_precompile_headers(${target} REUSE_FROM ql_test_pch)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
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
