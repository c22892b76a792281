# SPDX-License-Identifier: Apache-2.0
# Runs the kelvo tool once and checks its exit status and output.
#
#   cmake -DKELVO=<path> [-DEMULATOR=<a|b>] -DARGUMENTS=<args, spaces between>
#         -DEXIT=<status> [-DSTDOUT=<regex>] [-DSTDOUT2=<regex>] [-DSTDOUT3=<regex>]
#         [-DSTDERR=<regex>] [-DSTDOUT_EMPTY=ON] [-DSTDOUT_LINES=<count>]
#         [-DSTDOUT_EXCLUDES=<regex>]
#         -P RunKelvo.cmake
#
# EMULATOR is the cross build's emulator, its parts separated by '|'.

set(command)
if(EMULATOR)
  string(REPLACE "|" ";" command "${EMULATOR}")
endif()
separate_arguments(arguments UNIX_COMMAND "${ARGUMENTS}")
list(APPEND command "${KELVO}" ${arguments})

execute_process(COMMAND ${command}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err
                TIMEOUT 120)

set(failures)
if(NOT "${status}" STREQUAL "${EXIT}")
  list(APPEND failures "exit status ${status}, expected ${EXIT}")
endif()
foreach(variable STDOUT STDOUT2 STDOUT3)
  if(DEFINED ${variable} AND NOT out MATCHES "${${variable}}")
    list(APPEND failures "standard output does not match '${${variable}}'")
  endif()
endforeach()
if(DEFINED STDOUT_EXCLUDES AND out MATCHES "${STDOUT_EXCLUDES}")
  list(APPEND failures "standard output has '${CMAKE_MATCH_0}' (matching '${STDOUT_EXCLUDES}')")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  list(APPEND failures "standard error does not match '${STDERR}'")
endif()
if(STDOUT_EMPTY AND NOT out STREQUAL "")
  list(APPEND failures "standard output is not empty")
endif()
if(DEFINED STDOUT_LINES)
  string(REGEX MATCHALL "\n" newlines "${out}")
  list(LENGTH newlines lines)
  if(NOT lines EQUAL STDOUT_LINES)
    list(APPEND failures "${lines} lines on standard output, expected ${STDOUT_LINES}")
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "kelvo ${ARGUMENTS}:\n  ${text}\n"
                      "--- standard output:\n${out}--- standard error:\n${err}")
endif()
