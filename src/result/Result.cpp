// SPDX-License-Identifier: Apache-2.0
// Result: the description buffer, its formatting and copying, the name
// lookups, and the exported definitions of the members callers may inline.

#include <KelvoBaseLib/Result.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "result/ResultCodeTable.h"
#include "result/ResultFormat.h"

namespace KelvoBaseLib {
namespace {

const char kUnknownName[] = "Unknown result code";
const wchar_t kUnknownWideName[] = L"Unknown result code";

// Codes arrive as unsigned long; only their low 32 bits are kept, on every
// target alike.
constexpr std::uint32_t Truncate(unsigned long code) noexcept {
  return static_cast<std::uint32_t>(code);
}

char* AllocateDescription() noexcept {
  return new (std::nothrow) char[Result::DESCRIPTION_CAPACITY];
}

}  // namespace

void Result::CopyDescription(const char* text) noexcept {
  description_ = AllocateDescription();
  if (description_ != nullptr) {
    std::memcpy(description_, text, std::strlen(text) + 1);
  }
}

void Result::AssignDescribed(const Result& other) noexcept {
  if (&other == this) return;
  if (description_ != nullptr) {
    delete[] description_;
    description_ = nullptr;
  }
  if (other.description_ != nullptr) CopyDescription(other.description_);
  code_ = CopiedCode(other.code_);
}

void Result::MoveDescribed(Result& other) noexcept {
  if (&other == this) return;
  delete[] description_;
  description_ = other.description_;
  other.description_ = nullptr;
  code_ = CopiedCode(other.code_);
}

Result::Result(unsigned long code, const char* format, ...) noexcept
    : code_(Truncate(code)), description_(nullptr) {
  std::va_list arguments;
  va_start(arguments, format);
  FormatDescription(format, arguments);
  va_end(arguments);
}

void Result::FormatDescription(const char* format,
                               std::va_list arguments) noexcept {
  if (description_ == nullptr) {
    // A buffer just made: no argument can point into it.
    description_ = AllocateDescription();
    if (description_ != nullptr) {
      result_internal::FormatBounded(description_, DESCRIPTION_CAPACITY, format,
                                     arguments);
    }
    return;
  }
  // The arguments may point into the description itself ("%s, again",
  // GetDescription()): format into a scratch buffer, then copy, so that the
  // buffer is read whole before it is rewritten and stays the same one.
  char scratch[DESCRIPTION_CAPACITY];
  const std::size_t length = result_internal::FormatBounded(
      scratch, DESCRIPTION_CAPACITY, format, arguments);
  std::memcpy(description_, scratch, length + 1);
}

void Result::SetDescription(const char* format, ...) noexcept {
  std::va_list arguments;
  va_start(arguments, format);
  FormatDescription(format, arguments);
  va_end(arguments);
}

void Result::Set(unsigned long code, const char* format, ...) noexcept {
  code_ = Truncate(code);
  std::va_list arguments;
  va_start(arguments, format);
  FormatDescription(format, arguments);
  va_end(arguments);
}

const char* Result::GetCodeString() const noexcept {
  return GetCodeString(code_);
}

const char* Result::GetCodeString(unsigned long code) noexcept {
  const result_internal::ResultCodeRow* row =
      result_internal::FindResultCode(Normalised(Truncate(code)));
  return row != nullptr ? row->name : kUnknownName;
}

Result::operator const char*() const noexcept { return GetCodeString(code_); }

const wchar_t* Result::GetKernelCodeString() const noexcept {
  const result_internal::ResultCodeRow* row =
      result_internal::FindResultCode(Normalised(code_));
  return row != nullptr ? row->wideName : kUnknownWideName;
}

}  // namespace KelvoBaseLib

// The exported definitions of the members that callers may inline.
#include <KelvoBaseLib/internal/ResultInline.h>
