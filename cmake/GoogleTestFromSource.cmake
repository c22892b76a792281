# SPDX-License-Identifier: Apache-2.0
# GoogleTest compiled with the project's own toolchain, for builds that have
# no installed GoogleTest of their target (their toolchain file sets
# KELVO_GOOGLETEST_FROM_SOURCE: the Windows and ARM64 cross builds). The
# source is the tree that Debian's googletest package installs; nothing is
# downloaded. Defines GTest::gtest, GTest::gtest_main, GTest::gmock and
# GTest::gmock_main, the targets that find_package(GTest) gives elsewhere.

set(_kelvo_googletest_default "")
if(CMAKE_CROSSCOMPILING AND KELVO_GOOGLETEST_FROM_SOURCE)
  set(_kelvo_googletest_default /usr/src/googletest)
endif()
set(KELVOBASELIB_GOOGLETEST_SOURCE_DIR "${_kelvo_googletest_default}" CACHE PATH
    "GoogleTest source tree to build the tests with (empty: use find_package)")

if(KELVOBASELIB_GOOGLETEST_SOURCE_DIR AND NOT TARGET GTest::gtest_main)
  if(NOT EXISTS ${KELVOBASELIB_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR
      "no GoogleTest source in ${KELVOBASELIB_GOOGLETEST_SOURCE_DIR}"
      " (Debian: apt-get install googletest)")
  endif()
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Built only as far as the tests need it, and static whatever form the
  # library has (BUILD_SHARED_LIBS); the project's warning flags do not
  # reach it.
  set(_kelvo_shared_libs ${BUILD_SHARED_LIBS})
  set(BUILD_SHARED_LIBS OFF)
  add_subdirectory(${KELVOBASELIB_GOOGLETEST_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(BUILD_SHARED_LIBS ${_kelvo_shared_libs})
  unset(_kelvo_shared_libs)
  foreach(_kelvo_gtest_target gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_kelvo_gtest_target})
      add_library(GTest::${_kelvo_gtest_target} ALIAS ${_kelvo_gtest_target})
    endif()
  endforeach()
endif()
