#include <KelvoBaseLib/Result.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "result/ResultCodeTable.h"

namespace KelvoBaseLib {
namespace {

constexpr std::uint32_t kStoredPending = 0x103;
constexpr std::uint32_t kPendingCode = 0xFFFF;
constexpr std::uint32_t kKernelErrorBits = 0xE8010000u;

const char kUnknownName[] = "Unknown result code";
const wchar_t kUnknownWideName[] = L"Unknown result code";

// Codes arrive as unsigned long; only their low 32 bits are kept, on every
// target alike.
constexpr std::uint32_t Truncate(unsigned long code) {
  return static_cast<std::uint32_t>(code);
}

constexpr std::uint32_t Normalise(std::uint32_t stored) {
  return stored == kStoredPending ? kPendingCode : (stored & 0xFFFFu);
}

char* AllocateDescription() {
  return new (std::nothrow) char[Result::DESCRIPTION_CAPACITY];
}

}  // namespace

Result::Result() : code_(NOT_INITIALIZED), description_(nullptr) {}

// Callers may inline this definition from the header; keep the two alike.
Result::Result(unsigned long code)
    : code_(Truncate(code)), description_(nullptr) {}

Result::Result(unsigned long code, const char* format, ...)
    : code_(Truncate(code)), description_(nullptr) {
  std::va_list arguments;
  va_start(arguments, format);
  FormatDescription(format, arguments);
  va_end(arguments);
}

Result::Result(const Result& other) : code_(0), description_(nullptr) {
  CopyFrom(other);
}

// Callers may inline this definition from the header; keep the two alike.
Result::~Result() {
  code_ = DELETED_RESULT;
  if (description_ != nullptr) {
    delete[] description_;
    description_ = nullptr;
  }
}

Result& Result::operator=(const Result& other) {
  if (&other == this) return *this;
  if (description_ != nullptr) {
    delete[] description_;
    description_ = nullptr;
  }
  CopyFrom(other);
  return *this;
}

const Result& Result::operator|=(const Result& other) {
  if (IsFailure() && !other.IsFailure()) return *this;
  return *this = other;
}

void Result::CopyFrom(const Result& other) {
  if (other.description_ != nullptr) {
    description_ = AllocateDescription();
    if (description_ != nullptr) {
      std::memcpy(description_, other.description_,
                  std::strlen(other.description_) + 1);
    }
  }
  // A copy stores the normalised code, except where that would turn the
  // failure 0x0103 (stored as 0x10103, 0xE8010103, ...) into a pending
  // result: then the source's stored code keeps its meaning.
  const std::uint32_t normalised = Normalise(other.code_);
  code_ = normalised == kStoredPending ? other.code_ : normalised;
}

void Result::FormatDescription(const char* format, std::va_list arguments) {
  if (description_ == nullptr) {
    description_ = AllocateDescription();
    if (description_ == nullptr) return;
  }
  // vsnprintf writes at most DESCRIPTION_CAPACITY - 1 characters and a NUL:
  // a longer text is cut at 1023 characters.
  const int written =
      std::vsnprintf(description_, DESCRIPTION_CAPACITY, format, arguments);
  if (written < 0) description_[0] = '\0';  // encoding error: empty text
}

void Result::SetDescription(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  FormatDescription(format, arguments);
  va_end(arguments);
}

void Result::Set(unsigned long code, const char* format, ...) {
  code_ = Truncate(code);
  std::va_list arguments;
  va_start(arguments, format);
  FormatDescription(format, arguments);
  va_end(arguments);
}

const char* Result::GetDescription() const { return description_; }

// GetCode and the member classifications: callers may inline the header's
// definitions of them; keep the two alike.
unsigned long Result::GetCode() const { return Normalise(code_); }

unsigned long Result::GetUserCode() const { return code_ & 0xFFFFu; }

unsigned long Result::GetKernelCode() const {
  if (code_ > 0xFFFFu || code_ == 0) return code_;
  if (code_ == kPendingCode) return kStoredPending;
  return code_ | kKernelErrorBits;
}

void Result::SetCode(unsigned long code) { code_ = Truncate(code); }
void Result::SetUserCode(unsigned long code) { code_ = Truncate(code); }
void Result::SetKernelCode(unsigned long code) { code_ = Truncate(code); }

bool Result::IsOK() const { return IsOK(code_); }
bool Result::IsPending() const { return IsPending(code_); }
bool Result::IsSuccess() const { return IsSuccess(code_); }
bool Result::IsFailure() const { return IsFailure(code_); }

bool Result::IsOK(unsigned long code) { return Normalise(Truncate(code)) == 0; }

bool Result::IsPending(unsigned long code) {
  return Normalise(Truncate(code)) == kPendingCode;
}

bool Result::IsSuccess(unsigned long code) {
  const std::uint32_t normalised = Normalise(Truncate(code));
  return normalised == 0 || normalised == kPendingCode;
}

bool Result::IsFailure(unsigned long code) { return !IsSuccess(code); }

bool Result::operator==(unsigned long value) const {
  return (code_ & 0xFFFFu) == Truncate(value);
}

bool Result::operator!=(unsigned long value) const { return !(*this == value); }

bool Result::operator==(const Result& other) const {
  return code_ == Normalise(other.code_);
}

bool Result::operator!=(const Result& other) const { return !(*this == other); }

const char* Result::GetCodeString() const { return GetCodeString(code_); }

const char* Result::GetCodeString(unsigned long code) {
  const detail::ResultCodeRow* row =
      detail::FindResultCode(Normalise(Truncate(code)));
  return row != nullptr ? row->name : kUnknownName;
}

Result::operator const char*() const { return GetCodeString(code_); }

const wchar_t* Result::GetKernelCodeString() const {
  const detail::ResultCodeRow* row = detail::FindResultCode(Normalise(code_));
  return row != nullptr ? row->wideName : kUnknownWideName;
}

}  // namespace KelvoBaseLib
