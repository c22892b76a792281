// SPDX-License-Identifier: Apache-2.0
// The constant table of result codes and their printable names.

#ifndef KELVOBASELIB_SRC_RESULT_RESULTCODETABLE_H_
#define KELVOBASELIB_SRC_RESULT_RESULTCODETABLE_H_

#include <cstddef>
#include <cstdint>

namespace KelvoBaseLib {
namespace result_internal {

struct ResultCodeRow {
  std::uint32_t code;
  const char* name;
  const wchar_t* wideName;
};

extern const ResultCodeRow kResultCodeTable[];
extern const std::size_t kResultCodeCount;

// Row of `normalisedCode` (first match in table order), or null.
const ResultCodeRow* FindResultCode(std::uint32_t normalisedCode);

}  // namespace result_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_RESULT_RESULTCODETABLE_H_
