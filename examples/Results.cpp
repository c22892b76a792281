// SPDX-License-Identifier: Apache-2.0
// Results: return a Result, combine several, print one, test it portably.

#include <KelvoBaseLib/KelvoBaseLib.h>

#include <iostream>

using KelvoBaseLib::Result;

Result Open(unsigned width) {
  if (width == 0) return Result(Result::INVALID_ARGUMENT, "width %u", width);
  return Result::OK;
}

int main() {
  Result status = Open(640);
  status |= Open(0);            // the failure is kept...
  status |= Open(320);          // ...and not replaced by a later success
  std::cout << status << '\n';  // INVALID_ARGUMENT: width 0

  // As a std::error_code, the status compares with the portable conditions.
  std::error_code error = make_error_code(status);
  return status.IsFailure() && error == std::errc::invalid_argument ? 0 : 1;
}
