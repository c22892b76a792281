// SPDX-License-Identifier: Apache-2.0
// Bounded printf-style formatting for Result descriptions: the text the
// format gives, cut to fit the buffer, whatever the length it would have.

#ifndef KELVOBASELIB_SRC_RESULT_RESULTFORMAT_H_
#define KELVOBASELIB_SRC_RESULT_RESULTFORMAT_H_

#include <cstdarg>
#include <cstddef>

namespace KelvoBaseLib {
namespace result_internal {

// Formats into `out` (`capacity` bytes, at least 1) and returns the length
// written: the first capacity - 1 characters of the full text and a NUL,
// however long the full text would be, even past what an int counts. Only
// an encoding error gives the empty text. errno is left as it was.
std::size_t FormatBounded(char* out, std::size_t capacity, const char* format,
                          std::va_list arguments);

// The same, one conversion at a time, each handed to the C runtime with a
// width and precision small enough for it to count; what FormatBounded uses
// where the C runtime's formatter cannot be trusted past INT_MAX characters
// (mingw-w64's writes out of bounds there). A format with numbered
// arguments (%1$s) goes to the C runtime whole.
std::size_t FormatByConversion(char* out, std::size_t capacity,
                               const char* format, std::va_list arguments);

}  // namespace result_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_RESULT_RESULTFORMAT_H_
