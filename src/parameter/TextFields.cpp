// SPDX-License-Identifier: Apache-2.0
#include "parameter/TextFields.h"

namespace KelvoBaseLib {
namespace parameter_internal {

std::size_t MeasureNames(const wchar_t* names, std::size_t capacity) {
  if (names == nullptr) return 0;
  std::size_t kept = 0;
  // Position i + 1 is read only after a NUL at i, and only inside the field,
  // so the walk stops at the list's second NUL or at the field's end.
  for (std::size_t i = 0; i + 1 < capacity; ++i) {
    if (names[i] != 0) continue;
    kept = i + 1;  // the name ending here fits, with room for a closing NUL
    if (names[i + 1] == 0) return i + 2;
  }
  return kept;
}

}  // namespace parameter_internal
}  // namespace KelvoBaseLib
