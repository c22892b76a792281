// SPDX-License-Identifier: Apache-2.0
// Result.h: the library's status value.
//
// A Result carries a 32-bit code and, optionally, a formatted description of
// at most 1023 characters. Every operation of the library that can fail
// returns one by value, and callers use the class for their own statuses.
//
// Codes. The low 16 bits name a code of the table below. A code is read in
// three forms:
//   - GetCode(): the normalised code. 0 stays 0, a stored 0x103 reads as
//     PENDING (0xFFFF), every other value gives its low 16 bits.
//   - GetUserCode(): the low 16 bits, with no pending mapping.
//   - GetKernelCode(): the code in the layout of NT status values. A stored
//     value above 0xFFFF is returned as it is; 0 gives 0; 0xFFFF gives 0x103;
//     any other value gives value | 0xE8010000.
// Classification works on the normalised code n: OK when n is 0, pending when
// n is 0xFFFF, success when it is either, failure otherwise.
//
// Codes are passed as unsigned long and stored as 32 bits, so a 64-bit build
// behaves as the 32-bit one: the upper bits of a wider argument are dropped.
//
// Descriptions. The first formatting allocates one 1024-byte buffer; later
// formatting reuses it, so GetDescription() keeps returning the same pointer.
// A text longer than 1023 characters is cut at 1023 characters. If the
// buffer cannot be allocated the code is still set and the Result has no
// description. Nothing here throws.
//
// Copies. A copy stores the source's normalised code and a copy of its
// description in a buffer of its own. The one exception keeps a failure a
// failure: a stored code such as 0x10103 normalises to the failure 0x0103,
// which stored as such would read as pending, so the copy keeps the source's
// stored code instead.
//
// Moves. A move stores the code a copy would store and takes the source's
// description buffer over, allocating nothing: a container of described
// results moves them as it grows. The moved-from Result keeps its code and
// has no description.
//
// Thread safety: a Result is a plain value for one thread at a time. Callers
// that share one between threads synchronise around it. The name lookups
// read constant data and may run on any number of threads at once.

#ifndef KELVOBASELIB_RESULT_H_
#define KELVOBASELIB_RESULT_H_

#include <KelvoBaseLib/Export.h>
#include <KelvoBaseLib/internal/ResultCodes.h>

#include <cstdarg>
#include <cstdint>

// The library: every public name lives in this namespace.
namespace KelvoBaseLib {

// The status value: a 32-bit code and an optional description, as the top
// of this file describes (codes, descriptions, copies, moves, threads).
class KELVOBASELIB_NODISCARD Result {
 public:
  // One enumerator of Code from a row of the table; undefined after Code.
#define KELVOBASELIB_RESULT_ENUMERATOR(symbol, value, name) symbol = (value),
  // The table of named codes, in table order (internal/ResultCodes.h). The
  // name of each code is its symbolic name, except PENDING, whose name is
  // "Pending".
  enum Code : unsigned long {
    KELVOBASELIB_RESULT_CODES(KELVOBASELIB_RESULT_ENUMERATOR)
  };
#undef KELVOBASELIB_RESULT_ENUMERATOR

  // Size in bytes of a description buffer, its terminating NUL included.
  enum { DESCRIPTION_CAPACITY = 1024 };

  // Code NOT_INITIALIZED, no description.
  KELVOBASELIB_API Result() noexcept;
  // Stores `code` unchanged (its low 32 bits), no description.
  KELVOBASELIB_API Result(unsigned long code) noexcept;  // NOLINT: implicit
  // Stores `code`, then formats the description printf-style.
  // REQUIRES: `format` is a valid, non-null format whose conversions match
  // the arguments.
  KELVOBASELIB_API Result(unsigned long code, const char* format, ...) noexcept
      KELVOBASELIB_PRINTF_FORMAT(3, 4);
  // Stores the normalised code of `other` (see Copies above) and a copy of
  // its description in a buffer of its own.
  KELVOBASELIB_API Result(const Result& other) noexcept;
  // Stores the code a copy of `other` would store and takes its description
  // over; `other` keeps its code and has no description.
  KELVOBASELIB_API Result(Result&& other) noexcept;
  // Leaves the code DELETED_RESULT and releases the description.
  KELVOBASELIB_API ~Result();

  // As copy construction, after releasing this Result's own description.
  // Assigning a Result to itself changes nothing.
  KELVOBASELIB_API Result& operator=(const Result& other) noexcept;
  // As move construction, after releasing this Result's own description.
  // Moving a Result into itself changes nothing.
  KELVOBASELIB_API Result& operator=(Result&& other) noexcept;
  // A failure is never replaced by a success or pending result; in every
  // other case `other` is assigned.
  KELVOBASELIB_API const Result& operator|=(const Result& other) noexcept;

  // Formats the description printf-style, reusing the buffer if there is
  // one. The code is untouched. The arguments may point into this Result's
  // own description: the text is formatted before the buffer is rewritten.
  // REQUIRES: `format` is a valid, non-null format whose conversions match
  // the arguments.
  KELVOBASELIB_API void SetDescription(const char* format, ...) noexcept
      KELVOBASELIB_PRINTF_FORMAT(2, 3);
  // Stores `code`, then formats the description as SetDescription does.
  // REQUIRES: as for SetDescription.
  KELVOBASELIB_API void Set(unsigned long code, const char* format,
                            ...) noexcept KELVOBASELIB_PRINTF_FORMAT(3, 4);
  // The description text, or null when there is none. Owned by the Result;
  // the same pointer until the Result is assigned to or destroyed.
  KELVOBASELIB_API const char* GetDescription() const noexcept;

  // The normalised code: 0 for 0, PENDING for a stored 0x103, otherwise the
  // low 16 bits of the stored code.
  KELVOBASELIB_API unsigned long GetCode() const noexcept;
  // The low 16 bits of the stored code, with no pending mapping: a stored
  // 0x103 gives 0x103.
  KELVOBASELIB_API unsigned long GetUserCode() const noexcept;
  // The code as an NT status value: a stored value above 0xFFFF as it is, 0
  // for 0, 0x103 for 0xFFFF, otherwise the value | 0xE8010000.
  KELVOBASELIB_API unsigned long GetKernelCode() const noexcept;
  // The three setters store the value unchanged and leave the description.
  KELVOBASELIB_API void SetCode(unsigned long code) noexcept;
  KELVOBASELIB_API void SetUserCode(unsigned long code) noexcept;
  KELVOBASELIB_API void SetKernelCode(unsigned long code) noexcept;

  // True when the normalised code is OK.
  KELVOBASELIB_API bool IsOK() const noexcept;
  // True when the normalised code is PENDING.
  KELVOBASELIB_API bool IsPending() const noexcept;
  // True when the normalised code is OK or PENDING.
  KELVOBASELIB_API bool IsSuccess() const noexcept;
  // True when the normalised code is neither OK nor PENDING.
  KELVOBASELIB_API bool IsFailure() const noexcept;
  // The same rules applied to a raw code, as if a Result stored it.
  KELVOBASELIB_API static bool IsOK(unsigned long code) noexcept;
  KELVOBASELIB_API static bool IsPending(unsigned long code) noexcept;
  KELVOBASELIB_API static bool IsSuccess(unsigned long code) noexcept;
  KELVOBASELIB_API static bool IsFailure(unsigned long code) noexcept;

  // True when the low 16 bits of the stored code equal `value` (no pending
  // mapping): a stored 0x103 equals 0x103, not 0xFFFF.
  KELVOBASELIB_API bool operator==(unsigned long value) const noexcept;
  // The negation of operator==(value).
  KELVOBASELIB_API bool operator!=(unsigned long value) const noexcept;
  // Asymmetric: this Result's stored code against `other`'s normalised code.
  KELVOBASELIB_API bool operator==(const Result& other) const noexcept;
  // The negation of operator==(other).
  KELVOBASELIB_API bool operator!=(const Result& other) const noexcept;

  // The name of the normalised code, or "Unknown result code". The texts are
  // constant and live as long as the library is loaded.
  KELVOBASELIB_API const char* GetCodeString() const noexcept;
  // The name that a Result storing `code` gives.
  KELVOBASELIB_API static const char* GetCodeString(
      unsigned long code) noexcept;
  // The same text as GetCodeString().
  KELVOBASELIB_API operator const char*() const noexcept;
  // The same name in wide characters; the key is the normalised code.
  KELVOBASELIB_API const wchar_t* GetKernelCodeString() const noexcept;

 private:
  // 0 for 0, 0xFFFF for 0x103, otherwise the low 16 bits.
  static constexpr std::uint32_t Normalised(std::uint32_t stored) noexcept {
    return stored == 0x103u ? 0xFFFFu : (stored & 0xFFFFu);
  }
  // What a copy stores: the normalised code, except where that would turn
  // the failure 0x0103 (stored as 0x10103, 0xE8010103, ...) into a pending
  // result; then the stored code keeps its meaning. One test on the path of
  // every other code.
  static constexpr std::uint32_t CopiedCode(std::uint32_t stored) noexcept {
    return (stored & 0xFFFFu) != 0x103u ? (stored & 0xFFFFu)
                                        : (stored == 0x103u ? 0xFFFFu : stored);
  }
  // The slow paths of copying and assignment: a description to copy, take
  // over or release. Exported, so that the caller-inline fast paths can
  // reach them.
  KELVOBASELIB_API void CopyDescription(const char* text) noexcept;
  KELVOBASELIB_API void AssignDescribed(const Result& other) noexcept;
  KELVOBASELIB_API void MoveDescribed(Result& other) noexcept;
  void FormatDescription(const char* format, std::va_list arguments) noexcept;

  std::uint32_t code_;
  char* description_;  // DESCRIPTION_CAPACITY bytes, or null
};

}  // namespace KelvoBaseLib

// Construction, copying, destruction, the code queries and the
// classifications are on every status path. Callers built where
// KELVOBASELIB_HAS_CALLER_INLINE is 1 (GCC or Clang, not Windows) get their
// definitions inline from the file below; the library compiles the same file
// into its exported definitions, which every call that is not inlined
// reaches (see Export.h).
#if KELVOBASELIB_HAS_CALLER_INLINE
#include <KelvoBaseLib/internal/ResultInline.h>
#endif

#endif  // KELVOBASELIB_RESULT_H_
