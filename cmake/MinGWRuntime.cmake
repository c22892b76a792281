# SPDX-License-Identifier: Apache-2.0
# The runtime DLLs of the MinGW compiler, copied beside the library and the
# programs (CMAKE_RUNTIME_OUTPUT_DIRECTORY), so that the programs run from
# there, under Wine or on Windows, with one C++ runtime for the process. The
# library's check (tests/library) fails if a DLL it needs is neither there
# nor a system DLL.

set(KELVO_MINGW_RUNTIME_DLLS)
foreach(_kelvo_dll libstdc++-6.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll
                   libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_kelvo_dll}
                  OUTPUT_VARIABLE _kelvo_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The compiler prints the bare name for a file it does not have.
  if(IS_ABSOLUTE "${_kelvo_path}" AND EXISTS "${_kelvo_path}")
    get_filename_component(_kelvo_path "${_kelvo_path}" REALPATH)
    list(APPEND KELVO_MINGW_RUNTIME_DLLS "${_kelvo_path}")
  endif()
endforeach()
if(NOT KELVO_MINGW_RUNTIME_DLLS MATCHES "libstdc\\+\\+-6\\.dll")
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no libstdc++-6.dll")
endif()
file(COPY ${KELVO_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
