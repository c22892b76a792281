// SPDX-License-Identifier: Apache-2.0
// ResultStdInline.h: the definitions of ResultStd.h's functions that callers
// may inline and the library exports, from one text (see
// KELVOBASELIB_CALLER_INLINE in Export.h). Not for direct use.

#ifndef KELVOBASELIB_INTERNAL_RESULTSTDINLINE_H_
#define KELVOBASELIB_INTERNAL_RESULTSTDINLINE_H_

#ifndef KELVOBASELIB_RESULTSTD_H_
#error "include <KelvoBaseLib/ResultStd.h>, not this file"
#endif

KELVOBASELIB_CALLER_INLINE_BEGIN

namespace KelvoBaseLib {

KELVOBASELIB_CALLER_INLINE std::error_code make_error_code(
    const Result& result) noexcept {
  return std::error_code(static_cast<int>(result.GetCode()), ResultCategory());
}

KELVOBASELIB_CALLER_INLINE std::error_code make_error_code(
    Result::Code code) noexcept {
  return make_error_code(Result(code));
}

KELVOBASELIB_CALLER_INLINE std::ostream& operator<<(std::ostream& out,
                                                    const Result& result) {
  out << result.GetCodeString();
  const char* description = result.GetDescription();
  if (description != nullptr && description[0] != '\0') {
    out << ": " << description;
  }
  return out;
}

}  // namespace KelvoBaseLib

KELVOBASELIB_CALLER_INLINE_END

#endif  // KELVOBASELIB_INTERNAL_RESULTSTDINLINE_H_
