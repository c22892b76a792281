// SPDX-License-Identifier: Apache-2.0
// ResultStd.h: Result and the standard library: std::error_code and stream
// output.
//
// ResultCategory() is the error category of result codes. Its name is
// "KelvoBaseLib" and the message of a code is the code's name, the text that
// Result::GetCodeString gives. make_error_code turns a Result, or one of the
// Result::Code enumerators, into a std::error_code holding the normalised
// code. Result::Code is an error code enumeration, so an enumerator converts
// to std::error_code by itself and compares with one:
//
//   std::error_code error = make_error_code(result);
//   if (error == Result::TIMEOUT) ...
//   if (error == std::errc::timed_out) ...   // the same test, portably
//   throw std::system_error(error, "opening the stream");
//
// An error_code is true when its value is not zero: OK gives false and every
// other code gives true, PENDING included, since a pending operation has not
// succeeded yet. The description of a Result does not travel with its code.
//
// Codes with an exact counterpart among the portable std::errc conditions
// compare equal to it: INVALID_ARGUMENT (invalid_argument),
// NOT_ENOUGH_MEMORY (not_enough_memory), TIMEOUT (timed_out), NOT_SUPPORTED
// (not_supported), NOT_IMPLEMENTED (function_not_supported), BUSY
// (device_or_resource_busy), CANCEL (operation_canceled), NOT_CONNECTED
// (not_connected) and NETWORK_LINK_DOWN (network_down). Every other code is
// a condition of its own.
//
// operator<< writes the code's name and, when the Result has a non-empty
// description, ": " and the description. Without this header, streaming a
// Result still compiles through its conversion to const char*, and writes
// the name alone.
//
// Thread safety: everything here may run on any number of threads at once.
// The category is one constant object, made on first use and never
// destroyed, so it stays valid while the library is loaded.

#ifndef KELVOBASELIB_RESULTSTD_H_
#define KELVOBASELIB_RESULTSTD_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/Result.h>

#include <ostream>
#include <system_error>

namespace KelvoBaseLib {

// The error category of result codes; the same object on every call.
KELVOBASELIB_API const std::error_category& ResultCategory() noexcept;

// A std::error_code of ResultCategory() holding the normalised code.
KELVOBASELIB_API std::error_code make_error_code(const Result& result) noexcept;
// The same for a bare code: make_error_code(Result(code)).
KELVOBASELIB_API std::error_code make_error_code(Result::Code code) noexcept;

// Writes the code's name and, when the description is not empty, ": " and
// the description.
KELVOBASELIB_API std::ostream& operator<<(std::ostream& out,
                                          const Result& result);

}  // namespace KelvoBaseLib

namespace std {

template <>
struct is_error_code_enum<KelvoBaseLib::Result::Code> : true_type {};

}  // namespace std

// Callers may inline these; the library exports the same definitions (see
// Export.h).
#if KELVOBASELIB_HAS_CALLER_INLINE
#include <KelvoBaseLib/internal/ResultStdInline.h>
#endif

#endif  // KELVOBASELIB_RESULTSTD_H_
