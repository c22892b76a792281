// SPDX-License-Identifier: Apache-2.0
// ResultStd: the error category of result codes, and the exported
// definitions of the std::error_code and stream bridges.

#include <KelvoBaseLib/ResultStd.h>

#include <new>
#include <string>

namespace KelvoBaseLib {
namespace {

// Codes that mean exactly what a portable condition means.
struct Counterpart {
  unsigned long code;
  std::errc condition;
};

constexpr Counterpart kCounterparts[] = {
    {Result::INVALID_ARGUMENT, std::errc::invalid_argument},
    {Result::NOT_ENOUGH_MEMORY, std::errc::not_enough_memory},
    {Result::TIMEOUT, std::errc::timed_out},
    {Result::NOT_SUPPORTED, std::errc::not_supported},
    {Result::NOT_IMPLEMENTED, std::errc::function_not_supported},
    {Result::BUSY, std::errc::device_or_resource_busy},
    {Result::CANCEL, std::errc::operation_canceled},
    {Result::NOT_CONNECTED, std::errc::not_connected},
    {Result::NETWORK_LINK_DOWN, std::errc::network_down},
};

class ResultErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "KelvoBaseLib"; }

  // Values are read as raw codes, so any int gets the name that a Result
  // holding it would print.
  std::string message(int value) const override {
    return Result::GetCodeString(static_cast<unsigned long>(value));
  }

  std::error_condition default_error_condition(
      int value) const noexcept override;
};

std::error_condition ResultErrorCategory::default_error_condition(
    int value) const noexcept {
  const unsigned long code =
      Result(static_cast<unsigned long>(value)).GetCode();
  for (const Counterpart& counterpart : kCounterparts) {
    if (counterpart.code == code) return counterpart.condition;
  }
  return std::error_condition(value, *this);
}

}  // namespace

const std::error_category& ResultCategory() noexcept {
  // Made on the first call in storage of its own and never destroyed: the
  // library runs nothing when it is loaded or unloaded, and error codes may
  // still be compared while the process ends.
  alignas(ResultErrorCategory) static unsigned char
      storage[sizeof(ResultErrorCategory)];
  static const ResultErrorCategory* const category =
      new (storage) ResultErrorCategory;
  return *category;
}

}  // namespace KelvoBaseLib

// The exported definitions of the functions callers may inline.
#include <KelvoBaseLib/internal/ResultStdInline.h>
