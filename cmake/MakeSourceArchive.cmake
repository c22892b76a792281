# SPDX-License-Identifier: Apache-2.0
# Writes <KELVO_BINARY_DIR>/<KELVO_ARCHIVE_NAME>.tar.gz from the tree at
# KELVO_SOURCE_DIR; run by the package_source target (cmake -P).
#
# The archive depends on the commit alone, not on the checkout it is made
# from, so that its SHA-256 can be pinned and the archive rebuilt:
#   - the files: those git tracks (git ls-files); in a tree that is not a
#     git checkout (an unpacked archive), every file but the builds';
#   - every entry's time: SOURCE_DATE_EPOCH when set, else the commit's
#     time (in an unpacked archive, the newest file's, which is the time the
#     archive gave them all);
#   - owner and group 0 with no names, and the modes reduced to 644 and
#     755 (executable files and folders), whatever the umask of the checkout;
#   - the entries in byte order of their paths, each folder before what it
#     holds, in GNU tar's format;
#   - gzip without the name and time of the input (gzip -n).
# Uncommitted changes to tracked files go into the archive as they are, and
# are reported.

foreach(var KELVO_SOURCE_DIR KELVO_BINARY_DIR KELVO_ARCHIVE_NAME KELVO_TAR KELVO_GZIP)
  if(NOT ${var})
    message(FATAL_ERROR "MakeSourceArchive.cmake: ${var} is not set")
  endif()
endforeach()

set(use_git FALSE)
if(KELVO_GIT)
  execute_process(COMMAND ${KELVO_GIT} rev-parse --show-toplevel
    WORKING_DIRECTORY ${KELVO_SOURCE_DIR}
    OUTPUT_VARIABLE top RESULT_VARIABLE failed
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${KELVO_SOURCE_DIR}" source)
    if(top STREQUAL source)
      set(use_git TRUE)
    endif()
  endif()
endif()

if(use_git)
  execute_process(COMMAND ${KELVO_GIT} -c core.quotePath=false ls-files
    WORKING_DIRECTORY ${KELVO_SOURCE_DIR}
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" files "${listing}")
  execute_process(COMMAND ${KELVO_GIT} log -1 --format=%ct HEAD
    WORKING_DIRECTORY ${KELVO_SOURCE_DIR}
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${KELVO_GIT} status --porcelain --untracked-files=no
    WORKING_DIRECTORY ${KELVO_SOURCE_DIR}
    OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  if(changed)
    message(WARNING "package_source: the archive holds uncommitted changes:\n${changed}")
  endif()
else()
  file(GLOB_RECURSE files LIST_DIRECTORIES FALSE RELATIVE ${KELVO_SOURCE_DIR}
    ${KELVO_SOURCE_DIR}/*)
  # The builds, the project's and dpkg-buildpackage's (see .gitignore).
  list(FILTER files EXCLUDE REGEX
    "^(build(-[^/]*)?|obj-[^/]*|[.]git)/|(^|/)__pycache__/|[.]swp$")
  list(FILTER files EXCLUDE REGEX
    "^debian/([.]debhelper/|tmp/|files$|debhelper-build-stamp$|[^/]*([.]substvars|[.]debhelper[.]log)$)")
  list(FILTER files EXCLUDE REGEX
    "^debian/(libkelvobaselib[0-9]+|libkelvobaselib-dev|kelvobaselib-tools)/")
  set(commit_time 0)
  foreach(file IN LISTS files)
    file(TIMESTAMP ${KELVO_SOURCE_DIR}/${file} time "%s" UTC)
    if(time GREATER commit_time)
      set(commit_time ${time})
    endif()
  endforeach()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(commit_time $ENV{SOURCE_DATE_EPOCH})
endif()

# The entries: the top folder, every folder on the way to a file, the files
# (a tracked file deleted from the checkout is left out).
set(entries)
foreach(file IN LISTS files)
  if(file STREQUAL "" OR NOT EXISTS ${KELVO_SOURCE_DIR}/${file})
    continue()
  endif()
  list(APPEND entries ${file})
  get_filename_component(dir ${file} DIRECTORY)
  while(dir)
    list(APPEND entries ${dir})
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES entries)
list(SORT entries COMPARE STRING)
list(TRANSFORM entries PREPEND ./)
list(INSERT entries 0 .)
string(REPLACE ";" "\n" entries "${entries}")
set(list_file ${KELVO_BINARY_DIR}/${KELVO_ARCHIVE_NAME}.files)
file(WRITE ${list_file} "${entries}\n")

set(archive ${KELVO_BINARY_DIR}/${KELVO_ARCHIVE_NAME}.tar.gz)
execute_process(
  COMMAND ${KELVO_TAR} --create --file=- --format=gnu
    --directory=${KELVO_SOURCE_DIR} --no-recursion
    --verbatim-files-from --files-from=${list_file}
    --owner=0 --group=0 --numeric-owner
    --mode=u+rw,go-w,a+rX --mtime=@${commit_time}
    --transform=s,^[.],${KELVO_ARCHIVE_NAME},S
  COMMAND ${KELVO_GZIP} -9 -n
  OUTPUT_FILE ${archive}
  RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${archive})
  message(FATAL_ERROR "package_source: tar | gzip failed (${failed})")
endif()
file(REMOVE ${list_file})
