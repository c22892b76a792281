// SPDX-License-Identifier: Apache-2.0
// The table of result codes. Its order is the order of every search.

#include "result/ResultCodeTable.h"

#include <KelvoBaseLib/Result.h>

namespace KelvoBaseLib {
namespace result_internal {

#define KELVO_ROW(symbol, value, name) {Result::symbol, name, L##name},

const ResultCodeRow kResultCodeTable[] = {KELVOBASELIB_RESULT_CODES(KELVO_ROW)};

#undef KELVO_ROW

const std::size_t kResultCodeCount =
    sizeof(kResultCodeTable) / sizeof(kResultCodeTable[0]);

const ResultCodeRow* FindResultCode(std::uint32_t normalisedCode) {
  for (std::size_t i = 0; i < kResultCodeCount; ++i) {
    if (kResultCodeTable[i].code == normalisedCode) return &kResultCodeTable[i];
  }
  return nullptr;
}

}  // namespace result_internal
}  // namespace KelvoBaseLib
