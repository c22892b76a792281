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
#     items and their continuations, stay preformatted;
#   - a comment over several declarations in a row (no blank line, comment,
#     access label or preprocessor line between them, and no destructor
#     among them) documents each of them: they become a member group, whose
#     first member's documentation Doxygen gives the others
#     (DISTRIBUTE_GROUP_DOC).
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
      else run_scope = 1
      scope_pending = 0
    } else if (c == "}" && depth > 0) {
      if (kind[depth--] == "body" && --bodies == 0) run_declarations++
    } else if (c == ";" && bodies == 0) {
      scope_pending = 0
      run_declarations++
    }
  }
}

# The lines from a documentation comment to the end of the declarations that
# follow it (the run) are held back until it is known how many declarations
# they are: two or more become a member group, opened at the end of the
# comment's first line (a Doxygen command there) and closed on the line that
# ends the run. Line numbers stay as they are, except after a run that a
# preprocessor line or the end of the file ends, whose closing mark takes a
# line of its own.
function hold(line) {
  held[++held_count] = line
}

function flush_held(    i) {
  for (i = 1; i <= held_count; i++) print held[i]
  held_count = 0
}

# Ends the run at `line` (not held; at_end at the end of the file), prints
# what was held and returns `line`, with the closing mark when the run was a
# group.
function end_run(line, at_end,    grouped) {
  grouped = run_declarations >= 2 && !run_scope
  in_run = 0
  if (!grouped) { flush_held(); return line }
  held[1] = held[1] " @{"
  if (!at_end && line ~ /^[ \t]*$/) { flush_held(); return "///@}" }
  if (at_end || line ~ /^[ \t]*#/) {
    hold("///@}")
    flush_held()
    return line
  }
  flush_held()
  return "/** @} */ " line
}

# A code line that cannot belong to a run: a blank line, a preprocessor
# line, the end of a scope, an access label, a destructor (which a comment
# over the constructors or the assignments does not describe).
function ends_run(line) {
  return line ~ /^[ \t]*($|#|}|(public|protected|private)[ \t]*:|([A-Z_]+[ \t]+)?(virtual[ \t]+)?~)/
}

END {
  if (in_run) {
    end_run("", 1)
  }
  flush_held()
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
    if (in_comment) {
      in_comment = 0
      if (!ends_run($0)) { in_run = 1; run_declarations = 0; run_scope = 0 }
      else flush_held()
    } else if (in_run && bodies == 0 && ends_run($0)) {
      $0 = end_run($0)
    }
    track_braces($0)
    if (in_run) hold($0)
    else print
    next
  }
  if (bodies > 0) {  # a remark inside an inline function
    if (in_comment || in_run) hold($0)
    else print
    next
  }
  # A comment ends the run before it; a group's closing mark goes in front.
  closing = ""
  if (in_run) {
    closing = end_run("x")
    closing = substr(closing, 1, length(closing) - 1)  # the mark, or ""
  }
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
  if (opening) { print; next }
  in_comment = 1
  hold(closing $0)
}
