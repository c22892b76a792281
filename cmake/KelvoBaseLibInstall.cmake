# SPDX-License-Identifier: Apache-2.0
# Install rules: headers, the library, a CMake package and a pkg-config
# file, laid out by GNUInstallDirs; the kelvo tool has its own
# (tools/kelvo/CMakeLists.txt).
#
#   cmake --install <build> [--prefix <dir>] [--component Runtime|Development|Tools]
#
# Only the library in its form (the shared library, or the static archive
# with BUILD_SHARED_LIBS=OFF) is installed; kelvo_internal and kelvo_objects
# are for the project's own tests and tools. The Runtime component is the
# library a program loads (libKelvoBaseLib.so.1, or the DLL; nothing for the
# static archive); Development adds the headers, the link-time name
# (libKelvoBaseLib.so, the import library, or the archive) and the package
# files; Tools is the kelvo tool and its manual page.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(_kelvo_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KelvoBaseLib)

# The library's version, SONAME and language requirement come with the
# target itself (src/CMakeLists.txt); installing adds where its headers are.
target_include_directories(KelvoBaseLib PUBLIC
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS KelvoBaseLib EXPORT KelvoBaseLibTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
    NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)

# The whole directory, so that every public header is installed as soon as
# it exists.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/KelvoBaseLib
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Development
  FILES_MATCHING PATTERN "*.h")

# find_package(KelvoBaseLib CONFIG) -> KelvoBaseLib::KelvoBaseLib. The files
# locate the installed tree relative to themselves, so the tree can move.
install(EXPORT KelvoBaseLibTargets
  NAMESPACE KelvoBaseLib::
  DESTINATION ${_kelvo_cmake_dir}
  COMPONENT Development)
if(KELVO_LIBRARY_TYPE STREQUAL "STATIC")
  set(KELVO_PACKAGE_STATIC ON)
else()
  set(KELVO_PACKAGE_STATIC OFF)
endif()
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/KelvoBaseLibConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KelvoBaseLibConfig.cmake
  INSTALL_DESTINATION ${_kelvo_cmake_dir})
# Any 1.x satisfies a request for 1.y with y <= x. The file also rejects a
# build for another pointer size.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/KelvoBaseLibConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/KelvoBaseLibConfig.cmake
  ${PROJECT_BINARY_DIR}/KelvoBaseLibConfigVersion.cmake
  DESTINATION ${_kelvo_cmake_dir}
  COMPONENT Development)

# pkg-config. Its paths are absolute, and the prefix is known for certain
# only when installing (cmake --install --prefix), so the file is finished
# then: configuring fills in everything but the prefix, installing the
# prefix.
foreach(_kelvo_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_kelvo_dir}}")
    set(KELVO_PC_${_kelvo_dir} "${CMAKE_INSTALL_${_kelvo_dir}}")
  else()
    set(KELVO_PC_${_kelvo_dir} "\${prefix}/${CMAKE_INSTALL_${_kelvo_dir}}")
  endif()
endforeach()
set(KELVO_PC_PREFIX "@KELVO_PC_PREFIX@")  # left for the install step
# The static archive: what the library links privately, for
# `pkg-config --static`, and the define of its callers (Export.h).
set(KELVO_PC_LIBS_PRIVATE "")
set(KELVO_PC_CFLAGS "")
if(KELVO_LIBRARY_TYPE STREQUAL "STATIC")
  set(KELVO_PC_CFLAGS " -DKELVOBASELIB_STATIC")
  # Threads::Threads: the library's thread flag, or -pthread where the C
  # library has the POSIX threads itself (accepted everywhere they exist).
  if(CMAKE_THREAD_LIBS_INIT)
    set(KELVO_PC_LIBS_PRIVATE " ${CMAKE_THREAD_LIBS_INIT}")
  elseif(CMAKE_USE_PTHREADS_INIT)
    set(KELVO_PC_LIBS_PRIVATE " -pthread")
  endif()
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/KelvoBaseLib.pc.in
  ${PROJECT_BINARY_DIR}/pkgconfig/KelvoBaseLib.pc.in @ONLY)
install(CODE "
  set(KELVO_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/pkgconfig/KelvoBaseLib.pc.in\"
                 \"${PROJECT_BINARY_DIR}/pkgconfig/KelvoBaseLib.pc\" @ONLY)"
  COMPONENT Development)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/KelvoBaseLib.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)

unset(_kelvo_cmake_dir)
unset(_kelvo_dir)
