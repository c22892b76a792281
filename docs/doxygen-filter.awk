# SPDX-License-Identifier: Apache-2.0
# Doxygen input filter for the public headers. Their comments are plain //
# comments written for readers of the headers; this filter turns them into
# documentation comments as Doxygen reads them, so the headers stay as they
# are:
#   - the comment block that opens a file documents the file;
#   - a comment on lines of its own documents what follows it;
#   - a comment after code on the same line, or inside the body of an
#     inline function, is left alone;
#   - backslashes, @ and # in a plain comment are text, not commands;
#   - lines indented inside a comment (examples, tables), other than list
#     items and their continuations, stay preformatted.
# Line numbers are kept where possible, so Doxygen's messages point at the
# real lines.

function is_comment(line) {
  return line ~ /^[ \t]*\/\/([ \t]|$)/
}

# Plain comments mean \, @ and # literally; to Doxygen they start commands
# and links, except inside `code` and "quotes", which it leaves as they are.
function literal(line,    out, i, c, code, quote) {
  out = ""
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (c == "`" && !quote) code = !code
    else if (c == "\"" && !code) quote = !quote
    else if (c ~ /[\\@#]/ && !code && !quote) c = "\\" c
    out = out c
  }
  return out
}

# Follows the braces of code lines, so that comments inside the bodies of
# inline functions stay out of the documentation. A brace opened on a line
# that names a namespace, class, struct, union or enum (or after such a line
# that had no brace yet) opens a scope; any other opens a body.
function track_braces(line,    i, c) {
  gsub(/"([^"\\]|\\.)*"/, "\"\"", line)     # string literals
  gsub(/'([^'\\]|\\.)*'/, "''", line)       # character literals
  gsub(/\/\/.*$/, "", line)                 # trailing comment
  gsub(/template[ \t]*<[^>]*>/, "", line)   # template <class T>
  if (line ~ /(^|[^A-Za-z0-9_])(namespace|class|struct|union|enum)([^A-Za-z0-9_]|$)/)
    scope_pending = 1
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (c == "{") {
      kind[++depth] = (bodies == 0 && scope_pending) ? "scope" : "body"
      if (kind[depth] == "body") bodies++
      scope_pending = 0
    } else if (c == "}" && depth > 0) {
      if (kind[depth--] == "body") bodies--
    } else if (c == ";" && bodies == 0) {
      scope_pending = 0
    }
  }
}

{
  if (FNR == 1) opening = is_comment($0)
  if (opening && !is_comment($0)) {
    # The opening block ends here and documents the file. A blank line
    # takes the \file command; anything else gets it on a line before.
    opening = 0
    print "/// \\file"
    if ($0 ~ /^[ \t]*$/) next
  }
  if (!is_comment($0)) {
    in_list = 0
    track_braces($0)
    print
    next
  }
  if (bodies > 0) { print; next }  # a remark inside an inline function
  text = $0
  sub(/^[ \t]*\/\/ ?/, "", text)
  if (text ~ /^ *([-*]|[0-9]+\.) /) in_list = 1
  else if (text !~ /^ /) in_list = 0
  sub(/\/\//, "///")
  if (!in_list && text ~ /^  /) {
    # Preformatted: Markdown wants four spaces where these lines have two,
    # and takes the text as it stands.
    sub(/\/\/\/ /, "///   ")
  } else {
    $0 = literal($0)
  }
  print
}
