// SPDX-License-Identifier: Apache-2.0
// A user's program: includes the installed headers, links the installed
// library, and checks a few answers that only the library can give.

#include <KelvoBaseLib/KelvoBaseLib.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <system_error>

using KelvoBaseLib::Gate;
using KelvoBaseLib::LockScope;
using KelvoBaseLib::Result;

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: FAILED: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  Result status(Result::INVALID_ARGUMENT, "width %u", 0u);
  status |= Result(Result::OK);
  Check(status.IsFailure(), "a failure survives |= with a success");
  Check(std::strcmp(status.GetCodeString(), "INVALID_ARGUMENT") == 0,
        "code name");
  Check(status.GetKernelCode() == 0xE8010012ul, "kernel code");

  std::ostringstream printed;
  printed << status;
  Check(printed.str() == "INVALID_ARGUMENT: width 0", "operator<<");
  const std::error_code error = make_error_code(status);
  Check(error == std::errc::invalid_argument, "std::errc counterpart");
  Check(std::strcmp(error.category().name(), "KelvoBaseLib") == 0,
        "category name");

  Gate gate;
  {
    std::lock_guard<Gate> hold(gate);
    LockScope again(gate);  // re-entry by the owner
  }
  Check(gate.try_lock(), "gate free after the scopes");
  gate.unlock();

  if (failures == 0) std::printf("consumer: ok (%s)\n", printed.str().c_str());
  return failures == 0 ? 0 : 1;
}
