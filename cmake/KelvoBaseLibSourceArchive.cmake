# SPDX-License-Identifier: Apache-2.0
# The source archive of a release, KelvoBaseLib-<version>.tar.gz, for users
# who pin a version (FetchContent with its URL and hash, README.md):
#
#   cmake --build <build> --target package_source
#
# The archive holds the tree as it is, under one folder
# KelvoBaseLib-<version>/, without what git and the builds leave in it.
# The version is project()'s.

set(CPACK_PACKAGE_NAME KelvoBaseLib)
set(CPACK_PACKAGE_VENDOR "KelvoBaseLib maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Foundation library for device-streaming software")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME KelvoBaseLib-${PROJECT_VERSION})
# Binary archives (the `package` target) of what the install rules lay out.
set(CPACK_GENERATOR TGZ)

# Regular expressions over absolute paths. CPack writes them into its
# configuration file, which is read again, so they use [.] and the like
# rather than backslashes; the tree's own path is quoted the same way.
string(REGEX REPLACE "([.+*?()$|])" "[\\1]" _kelvo_root "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
  # git (.git is a file in a worktree)
  "^${_kelvo_root}/[.]git(/|$)"
  # builds, the project's and dpkg-buildpackage's (see .gitignore)
  "^${_kelvo_root}/build(-[^/]*)?/"
  "^${_kelvo_root}/obj-[^/]*/"
  "^${_kelvo_root}/debian/([.]debhelper/|tmp/|files$|debhelper-build-stamp$)"
  "^${_kelvo_root}/debian/[^/]*([.]substvars|[.]debhelper[.]log)$"
  "^${_kelvo_root}/debian/(libkelvobaselib[0-9]+|libkelvobaselib-dev|kelvobaselib-tools)/"
  # editors and Python
  "[.]swp$"
  "/__pycache__/")
# A build folder of another name inside the tree.
file(RELATIVE_PATH _kelvo_build_rel ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
if(_kelvo_build_rel AND NOT _kelvo_build_rel MATCHES "^[.][.]/")
  string(REGEX REPLACE "([.+*?()$|])" "[\\1]" _kelvo_build "${PROJECT_BINARY_DIR}")
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${_kelvo_build}/")
endif()
unset(_kelvo_build_rel)
unset(_kelvo_build)
unset(_kelvo_root)

include(CPack)
