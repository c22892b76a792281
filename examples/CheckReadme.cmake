# SPDX-License-Identifier: Apache-2.0
# Checks that every C++ block of the README is one of the examples here,
# character for character:
#
#   cmake -DREADME=<README.md> -DEXAMPLES=<examples dir> -P CheckReadme.cmake
#
# The last non-blank line before a ```cpp block links the file it shows,
# as in "[examples/Results.cpp](examples/Results.cpp):". A block without
# such a link, a file that does not exist or a block that differs from its
# file fails the check. The text is cut with string(FIND) and
# string(SUBSTRING) only: C++ is full of semicolons, which CMake's lists
# would split.
cmake_minimum_required(VERSION 3.21)
if(NOT README OR NOT EXAMPLES)
  message(FATAL_ERROR "usage: cmake -DREADME=<file> -DEXAMPLES=<dir> -P CheckReadme.cmake")
endif()

file(READ "${README}" rest)
set(fence "```cpp\n")
string(LENGTH "${fence}" fence_length)
set(checked 0)
set(failures 0)
while(TRUE)
  string(FIND "${rest}" "${fence}" start)
  if(start EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${rest}" 0 ${start} before)
  math(EXPR body_start "${start} + ${fence_length}")
  string(SUBSTRING "${rest}" ${body_start} -1 rest)
  string(FIND "${rest}" "\n```" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${README}: a ```cpp block is never closed")
  endif()
  math(EXPR block_length "${end} + 1")  # with its last newline
  string(SUBSTRING "${rest}" 0 ${block_length} block)
  math(EXPR after "${end} + 4")
  string(SUBSTRING "${rest}" ${after} -1 rest)

  # The last non-blank line before the fence names the file.
  string(REGEX REPLACE "[ \t\n]+$" "" before "${before}")
  string(FIND "${before}" "\n" line_start REVERSE)
  math(EXPR line_start "${line_start} + 1")
  string(SUBSTRING "${before}" ${line_start} -1 line)
  if(NOT line MATCHES "\\]\\(examples/([A-Za-z0-9_]+\\.cpp)\\)")
    string(SUBSTRING "${block}" 0 60 opening)
    message(SEND_ERROR "a C++ block links no file of examples/ on the line before it: ${line}\n  (block: ${opening}...)")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  if(NOT EXISTS "${EXAMPLES}/${name}")
    message(SEND_ERROR "README shows examples/${name}, which does not exist")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  file(READ "${EXAMPLES}/${name}" expected)
  # The file's licence line is the file's, not part of what the README shows.
  string(REGEX REPLACE "^// SPDX-License-Identifier: [^\n]*\n" "" expected "${expected}")
  if(NOT block STREQUAL expected)
    message(SEND_ERROR "README's block for examples/${name} differs from the file: copy the file into the README")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
endwhile()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} README block(s) out of step with examples/")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "${README} shows no example")
endif()
message(STATUS "README: ${checked} C++ blocks, each the file of examples/ it names")
