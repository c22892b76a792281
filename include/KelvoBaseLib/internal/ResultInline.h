// SPDX-License-Identifier: Apache-2.0
// ResultInline.h: the definitions of Result's members that callers may
// inline, and that the library compiles into its exported definitions. One
// text for both (see KELVOBASELIB_CALLER_INLINE in Export.h): Result.h
// includes it where KELVOBASELIB_HAS_CALLER_INLINE is 1, src/result/Result.cpp
// everywhere. Not for direct use.
//
// What a caller inlines here is compiled into the caller and cannot be
// changed by a newer library: these definitions are part of the binary
// interface. Everything that allocates, formats or looks up a name stays in
// the library; copying and assignment inline only the case without a
// description and call into the library for the rest. Move construction
// only hands the buffer over and is inline whole.

#ifndef KELVOBASELIB_INTERNAL_RESULTINLINE_H_
#define KELVOBASELIB_INTERNAL_RESULTINLINE_H_

#ifndef KELVOBASELIB_RESULT_H_
#error "include <KelvoBaseLib/Result.h>, not this file"
#endif

KELVOBASELIB_CALLER_INLINE_BEGIN

namespace KelvoBaseLib {

KELVOBASELIB_CALLER_INLINE Result::Result() noexcept
    : code_(NOT_INITIALIZED), description_(nullptr) {}

KELVOBASELIB_CALLER_INLINE Result::Result(unsigned long code) noexcept
    : code_(static_cast<std::uint32_t>(code)), description_(nullptr) {}

KELVOBASELIB_CALLER_INLINE Result::Result(const Result& other) noexcept
    : code_(CopiedCode(other.code_)), description_(nullptr) {
  if (other.description_ != nullptr) CopyDescription(other.description_);
}

// Moving allocates nothing, so the whole of it may stay inline: the buffer
// changes hands.
KELVOBASELIB_CALLER_INLINE Result::Result(Result&& other) noexcept
    : code_(CopiedCode(other.code_)), description_(other.description_) {
  other.description_ = nullptr;
}

KELVOBASELIB_CALLER_INLINE Result::~Result() {
  code_ = DELETED_RESULT;
  if (description_ != nullptr) {
    delete[] description_;
    description_ = nullptr;
  }
}

KELVOBASELIB_CALLER_INLINE Result& Result::operator=(
    const Result& other) noexcept {
  // One test for both pointers: neither Result has a description on the
  // path that stays inline.
  if ((reinterpret_cast<std::uintptr_t>(description_) |
       reinterpret_cast<std::uintptr_t>(other.description_)) != 0) {
    AssignDescribed(other);
  } else if (&other != this) {
    code_ = CopiedCode(other.code_);
  }
  return *this;
}

KELVOBASELIB_CALLER_INLINE Result& Result::operator=(Result&& other) noexcept {
  // As for copies: a description to release or to take over is the
  // library's.
  if ((reinterpret_cast<std::uintptr_t>(description_) |
       reinterpret_cast<std::uintptr_t>(other.description_)) != 0) {
    MoveDescribed(other);
  } else if (&other != this) {
    code_ = CopiedCode(other.code_);
  }
  return *this;
}

KELVOBASELIB_CALLER_INLINE const Result& Result::operator|=(
    const Result& other) noexcept {
  if (IsFailure() && !other.IsFailure()) return *this;
  return *this = other;
}

KELVOBASELIB_CALLER_INLINE const char* Result::GetDescription() const noexcept {
  return description_;
}

KELVOBASELIB_CALLER_INLINE unsigned long Result::GetCode() const noexcept {
  return Normalised(code_);
}

KELVOBASELIB_CALLER_INLINE unsigned long Result::GetUserCode() const noexcept {
  return code_ & 0xFFFFu;
}

KELVOBASELIB_CALLER_INLINE unsigned long Result::GetKernelCode()
    const noexcept {
  if (code_ > 0xFFFFu || code_ == 0) return code_;
  if (code_ == 0xFFFFu) return 0x103u;
  return code_ | 0xE8010000u;
}

KELVOBASELIB_CALLER_INLINE void Result::SetCode(unsigned long code) noexcept {
  code_ = static_cast<std::uint32_t>(code);
}

KELVOBASELIB_CALLER_INLINE void Result::SetUserCode(
    unsigned long code) noexcept {
  code_ = static_cast<std::uint32_t>(code);
}

KELVOBASELIB_CALLER_INLINE void Result::SetKernelCode(
    unsigned long code) noexcept {
  code_ = static_cast<std::uint32_t>(code);
}

KELVOBASELIB_CALLER_INLINE bool Result::IsOK(unsigned long code) noexcept {
  return Normalised(static_cast<std::uint32_t>(code)) == OK;
}

KELVOBASELIB_CALLER_INLINE bool Result::IsPending(unsigned long code) noexcept {
  return Normalised(static_cast<std::uint32_t>(code)) == PENDING;
}

KELVOBASELIB_CALLER_INLINE bool Result::IsSuccess(unsigned long code) noexcept {
  return IsOK(code) || IsPending(code);
}

KELVOBASELIB_CALLER_INLINE bool Result::IsFailure(unsigned long code) noexcept {
  return !IsSuccess(code);
}

KELVOBASELIB_CALLER_INLINE bool Result::IsOK() const noexcept {
  return IsOK(code_);
}

KELVOBASELIB_CALLER_INLINE bool Result::IsPending() const noexcept {
  return IsPending(code_);
}

KELVOBASELIB_CALLER_INLINE bool Result::IsSuccess() const noexcept {
  return IsSuccess(code_);
}

KELVOBASELIB_CALLER_INLINE bool Result::IsFailure() const noexcept {
  return IsFailure(code_);
}

KELVOBASELIB_CALLER_INLINE bool Result::operator==(
    unsigned long value) const noexcept {
  return (code_ & 0xFFFFu) == static_cast<std::uint32_t>(value);
}

KELVOBASELIB_CALLER_INLINE bool Result::operator!=(
    unsigned long value) const noexcept {
  return !(*this == value);
}

KELVOBASELIB_CALLER_INLINE bool Result::operator==(
    const Result& other) const noexcept {
  return code_ == Normalised(other.code_);
}

KELVOBASELIB_CALLER_INLINE bool Result::operator!=(
    const Result& other) const noexcept {
  return !(*this == other);
}

}  // namespace KelvoBaseLib

KELVOBASELIB_CALLER_INLINE_END

#endif  // KELVOBASELIB_INTERNAL_RESULTINLINE_H_
