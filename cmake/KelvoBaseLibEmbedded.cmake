# SPDX-License-Identifier: Apache-2.0
# The shared library built inside another project (add_subdirectory,
# FetchContent) that asked for shared libraries: what that project's
# `cmake --install` installs must run.
#
# Without the library's own install rules (KELVOBASELIB_INSTALL=OFF, the
# default there) the library a program loads is installed with that
# project's programs: only the runtime part, the DLL into the program
# folder, where Windows finds it, the ELF library (libKelvoBaseLib.so.1)
# into the library folder, without headers, link or package files.
#
# An ELF program finds it through its run path: a program of that project
# that links the library and sets no install run path of its own
# (INSTALL_RPATH, CMAKE_INSTALL_RPATH) gets $ORIGIN/<program folder to
# library folder>, so the installed tree can move.

include(GNUInstallDirs)

if(NOT KELVOBASELIB_INSTALL)
  install(TARGETS KelvoBaseLib
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_SKIP)
endif()

# True in `result` when the target links the library, itself or through the
# libraries it links (their link interface included).
function(_kelvo_links_library target result)
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(alias ${current} ALIASED_TARGET)
    if(alias)
      set(current ${alias})
    endif()
    if(current STREQUAL "KelvoBaseLib")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    set(items)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(values ${current} ${property})
      if(values)
        list(APPEND items ${values})
      endif()
    endforeach()
    foreach(item IN LISTS items)
      # $<LINK_ONLY:name>, as a static library records its private links.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      list(APPEND pending ${item})
    endforeach()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# Run at the end of the top-level project's configuration, when its targets
# all exist; `relative` is the path from the program folder to the library
# folder.
function(_kelvo_set_install_rpath relative)
  if(CMAKE_SKIP_RPATH OR CMAKE_SKIP_INSTALL_RPATH)
    return()
  endif()
  set(directories ${CMAKE_SOURCE_DIR})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
        continue()
      endif()
      get_target_property(rpath ${target} INSTALL_RPATH)
      if(rpath OR target STREQUAL "KelvoBaseLib")
        continue()
      endif()
      _kelvo_links_library(${target} links)
      if(links)
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${relative}")
      endif()
    endforeach()
  endwhile()
endfunction()

if(NOT WIN32 AND NOT APPLE)
  # The full paths are GNUInstallDirs' variables of this folder only, and a
  # deferred call reads its arguments when it runs: the path is written
  # into the call now.
  file(RELATIVE_PATH _kelvo_relative ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
                   CALL _kelvo_set_install_rpath [[${_kelvo_relative}]])")
  unset(_kelvo_relative)
endif()
