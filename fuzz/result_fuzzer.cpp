// SPDX-License-Identifier: Apache-2.0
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

std::string Cut(const std::string& text) { return text.substr(0, 1023); }

// `text` in a field of `width` characters (negative: left-justified), as
// much of it as a description holds.
std::string Field(const std::string& text, long long width) {
  const bool left = width < 0;
  const long long wide = left ? -width : width;
  const long long size = static_cast<long long>(text.size());
  const std::size_t padding =
      wide > size
          ? static_cast<std::size_t>(wide - size < 2048 ? wide - size : 2048)
          : 0;
  return Cut(left ? text + std::string(padding, ' ')
                  : std::string(padding, ' ') + text);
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

  // Arguments taken from the description itself: the text they say, in the
  // same buffer.
  const std::string own(description);
  const std::size_t offset = input.Take<std::uint16_t>() % (own.size() + 1);
  r.SetDescription("%s|%s", description + offset, description);
  Check(r.GetDescription() == description);
  Check(description == Cut(own.substr(offset) + "|" + own));
  const std::string own2(description);
  const int precision = input.Take<std::uint16_t>() % 1100;
  r.Set(code, "%.*s%s", precision, description, description);
  Check(r.GetDescription() == description);
  Check(description ==
        Cut(own2.substr(0, static_cast<std::size_t>(precision)) + own2));

  // Any width, up to INT_MAX either way: the start of the text, never an
  // empty one.
  const std::int32_t fieldWidth = input.Take<std::int32_t>();
  const std::string own3(description);
  r.SetDescription("%*s", static_cast<int>(fieldWidth), description);
  Check(r.GetDescription() == description);
  Check(description == Field(own3, fieldWidth));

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
