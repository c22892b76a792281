# SPDX-License-Identifier: Apache-2.0
# The source archive of a release, KelvoBaseLib-<version>.tar.gz, for users
# who pin a version (FetchContent with its URL and hash, README.md):
#
#   cmake --build <build> --target package_source
#
# The archive holds the files of the checkout under one folder
# KelvoBaseLib-<version>/ and is the same, byte for byte, wherever and
# whenever it is made from the same commit: cmake/MakeSourceArchive.cmake
# says how. It lands in the build folder. The version is project()'s.

find_program(KELVO_TAR NAMES tar gtar)
find_program(KELVO_GZIP NAMES gzip)
find_package(Git QUIET)
if(NOT KELVO_TAR OR NOT KELVO_GZIP)
  message(STATUS "tar or gzip not found: no package_source target")
  return()
endif()

# A build folder configured before this target replaced CPack's keeps CPack's
# configuration, which reserves the target's name.
file(REMOVE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)
add_custom_target(package_source
  COMMAND ${CMAKE_COMMAND}
    -DKELVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DKELVO_BINARY_DIR=${PROJECT_BINARY_DIR}
    -DKELVO_ARCHIVE_NAME=KelvoBaseLib-${PROJECT_VERSION}
    -DKELVO_TAR=${KELVO_TAR}
    -DKELVO_GZIP=${KELVO_GZIP}
    -DKELVO_GIT=${GIT_EXECUTABLE}
    -P ${PROJECT_SOURCE_DIR}/cmake/MakeSourceArchive.cmake
  COMMENT "Source archive ${PROJECT_BINARY_DIR}/KelvoBaseLib-${PROJECT_VERSION}.tar.gz"
  VERBATIM)
