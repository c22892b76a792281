# SPDX-License-Identifier: Apache-2.0
# The one helper that declares the project's GoogleTest programs, those of
# tests/ and of tools/. Included by the top CMakeLists.txt when the tests
# are built.
#
# GoogleTest: Debian's package on native builds. A cross build provides the
# GTest::gtest and GTest::gtest_main targets itself (GoogleTestFromSource).
include(${PROJECT_SOURCE_DIR}/cmake/GoogleTestFromSource.cmake)
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Windows: linked into every test program, whose end then waits for the
# threads still starting or ending (tests/support/ThreadStart.h), such as the
# watcher thread that GoogleTest starts at a thread's first SCOPED_TRACE.
if(WIN32)
  add_library(kelvo_thread_start OBJECT
              ${PROJECT_SOURCE_DIR}/tests/support/ThreadStart.cpp
              ${PROJECT_SOURCE_DIR}/tests/support/ThreadStart.h)
  target_include_directories(kelvo_thread_start
                             PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(kelvo_thread_start PRIVATE kelvo_warnings)
  target_compile_features(kelvo_thread_start PRIVATE cxx_std_17)
endif()

# kelvo_add_test(<name> SOURCES <files...> [WHITE_BOX] [LIBRARIES <libs...>])
#
# Black-box tests link the shared library, as users do. WHITE_BOX tests link
# the static archive of the same objects, which reaches internal headers and
# symbols that the shared library hides; a program may link only one of the
# two, so anything built on the archive (the kelvo tool's pieces) is tested
# WHITE_BOX.
function(kelvo_add_test name)
  cmake_parse_arguments(ARG "WHITE_BOX" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_WHITE_BOX)
    target_link_libraries(${name} PRIVATE kelvo_internal)
  else()
    target_link_libraries(${name} PRIVATE KelvoBaseLib)
  endif()
  target_link_libraries(${name} PRIVATE kelvo_warnings GTest::gtest_main
                        ${ARG_LIBRARIES})
  if(WIN32)
    target_link_libraries(${name} PRIVATE kelvo_thread_start)
  endif()
  target_compile_features(${name} PRIVATE cxx_std_17)
  # Discovery at test time, so that cross builds list their tests through
  # the emulator.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300)
endfunction()
