# SPDX-License-Identifier: Apache-2.0
# Doxygen input filter for the Markdown pages (the README, the bad-input
# table). Their links are written for readers of the repository; this filter
# points the links to the programs of examples/ at their example pages in
# the documentation (docs/CMakeLists.txt makes one for every program), so
# the pages stay as they are. Images need nothing: Doxygen finds them by
# name in IMAGE_PATH.
{
  out = ""
  line = $0
  while (match(line, /\]\(examples\/[^)]*\)/)) {
    out = out substr(line, 1, RSTART - 1) "](@ref " \
          substr(line, RSTART + 11, RLENGTH - 11)
    line = substr(line, RSTART + RLENGTH)
  }
  print out line
}
