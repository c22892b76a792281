# SPDX-License-Identifier: Apache-2.0
# Fails when a page of the API documentation links to, or shows, a file that
# is not in it: cmake -DKELVO_DOCS_HTML=<dir> -P CheckLinks.cmake, run by the
# `docs` target after Doxygen. Every href and src of every page in <dir> that
# names a file (not a web address, nor an anchor of its own page) must name
# one that exists. Doxygen warns about none of these: a Markdown link or
# image it cannot resolve goes into the page as written.

if(NOT KELVO_DOCS_HTML OR NOT IS_DIRECTORY "${KELVO_DOCS_HTML}")
  message(FATAL_ERROR "CheckLinks.cmake: KELVO_DOCS_HTML is not a folder")
endif()
file(GLOB_RECURSE pages "${KELVO_DOCS_HTML}/*.html")
set(broken)
foreach(page IN LISTS pages)
  file(READ "${page}" text)
  string(REGEX MATCHALL "(href|src)=\"[^\"]*\"" links "${text}")
  list(REMOVE_DUPLICATES links)
  get_filename_component(dir "${page}" DIRECTORY)
  file(RELATIVE_PATH name "${KELVO_DOCS_HTML}" "${page}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^(href|src)=\"([^\"]*)\"$" "\\2" target "${link}")
    # A web address or a script, or an anchor of this page.
    if(target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:" OR target MATCHES "^#"
       OR target STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[?#].*$" "" file "${target}")
    if(NOT EXISTS "${dir}/${file}")
      list(APPEND broken "${name}: ${link}")
    endif()
  endforeach()
endforeach()
list(LENGTH pages count)
if(broken)
  list(JOIN broken "\n  " broken)
  message(FATAL_ERROR "API documentation: links and images to files that are not there:\n  ${broken}")
endif()
message(STATUS "API documentation: ${count} pages, every link and image found")
