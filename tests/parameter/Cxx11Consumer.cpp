// SPDX-License-Identifier: Apache-2.0
// Compiled as C++11 (see CMakeLists.txt).
#include "Cxx11Consumer.h"

#include <KelvoBaseLib/DeviceParameter.h>

// Calls KelvoBaseLib from a unit built as C++11 and hands back plain values and codes, so tests
// built elsewhere can check them.
static_assert(__cplusplus == 201103L, "this unit checks the C++11 view");

namespace kelvo_test {

const std::uint32_t& InvalidIdSeenFromCxx11() {
  return KelvoBaseLib::DeviceParameter::INVALID_ID;
}

// The literal 0 is also a null pointer constant, so it could match a text overload too.
std::uint32_t ValueAfterSetZeroFromCxx11(unsigned long* code) {
  KelvoBaseLib::DeviceParameter parameter;
  parameter.InitDWord(0, 9, 5, "u");
  *code = parameter.SetValue(0).GetCode();
  return parameter.GetValueDWord();
}

// Cut to 32 bits, 0x100000005 would be 5, inside 0..9; -1 would become 0xFFFFFFFF, above it.
std::uint32_t ValueAfterWideIntegersFromCxx11(unsigned long* tooWide,
                                              unsigned long* negative) {
  KelvoBaseLib::DeviceParameter parameter;
  parameter.InitDWord(0, 9, 5, "u");
  *tooWide = parameter.SetValue(0x100000005LL).GetCode();
  *negative = parameter.SetValue(-1).GetCode();
  return parameter.GetValueDWord();
}

}  // namespace kelvo_test
