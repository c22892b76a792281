#include <KelvoBaseLib/ResultStd.h>

#include <new>
#include <string>

namespace KelvoBaseLib {
namespace {

class ResultErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "KelvoBaseLib"; }

  // Values are read as raw codes, so any int gets the name that a Result
  // holding it would print.
  std::string message(int value) const override {
    return Result::GetCodeString(static_cast<unsigned long>(value));
  }

  std::error_condition default_error_condition(
      int value) const noexcept override {
    switch (Result(static_cast<unsigned long>(value)).GetCode()) {
      case Result::INVALID_ARGUMENT:
        return std::errc::invalid_argument;
      case Result::NOT_ENOUGH_MEMORY:
        return std::errc::not_enough_memory;
      case Result::TIMEOUT:
        return std::errc::timed_out;
      case Result::NOT_SUPPORTED:
        return std::errc::not_supported;
      case Result::NOT_IMPLEMENTED:
        return std::errc::function_not_supported;
      case Result::BUSY:
        return std::errc::device_or_resource_busy;
      case Result::CANCEL:
        return std::errc::operation_canceled;
      case Result::NOT_CONNECTED:
        return std::errc::not_connected;
      case Result::NETWORK_LINK_DOWN:
        return std::errc::network_down;
      default:
        return std::error_condition(value, *this);
    }
  }
};

}  // namespace

const std::error_category& ResultCategory() {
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
