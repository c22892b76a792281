// Result descriptions from arbitrary %s data and lengths, and the code rules
// on arbitrary codes, checked against a plain model.

#include <KelvoBaseLib/Result.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzInput.h"

using KelvoBaseLib::Result;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::uint32_t Normalise(std::uint32_t stored) {
  return stored == 0x103 ? 0xFFFF : (stored & 0xFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzInput input(data, size);
  const std::uint32_t code = input.Take<std::uint32_t>();
  const std::string text = input.TakeString(4096);
  const std::string second = input.TakeString(4096);
  const int width = input.Take<std::uint8_t>();

  Result r(code, "%s|%*s", text.c_str(), width, second.c_str());
  const char* description = r.GetDescription();
  Check(description != nullptr);
  const std::size_t length = std::strlen(description);
  Check(length <= 1023);
  // What fits is the start of the full text.
  std::string expected = std::string(text.c_str()) + "|";
  const std::string secondText(second.c_str());
  if (static_cast<int>(secondText.size()) < width) {
    expected +=
        std::string(static_cast<std::size_t>(width) - secondText.size(), ' ');
  }
  expected += secondText;
  Check(expected.compare(0, length, description) == 0);
  Check(length == (expected.size() < 1023 ? expected.size() : 1023));

  // Reformatting reuses the buffer.
  r.SetDescription("%s", second.c_str());
  Check(r.GetDescription() == description);

  Check(r.GetCode() == Normalise(code));
  Check(r.IsFailure() == !(Normalise(code) == 0 || Normalise(code) == 0xFFFF));
  const Result copy(r);
  Check(copy.IsFailure() == r.IsFailure());
  Check(copy.GetCode() == r.GetCode());
  Check(std::strcmp(copy.GetDescription(), r.GetDescription()) == 0);
  Check(r.GetCodeString() != nullptr && r.GetKernelCodeString() != nullptr);
  return 0;
}
