// SPDX-License-Identifier: Apache-2.0
// A user's program: includes the installed headers, links the installed
// library, and checks a few answers that only the library can give.

#include <KelvoBaseLib/KelvoBaseLib.h>

#include <cstdint>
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

  // A streaming program's start-up: the slots then hold routines of the
  // library's own list, the no-FPU check one that keeps to general
  // registers, and they still compare right.
  namespace Memory = KelvoBaseLib::Memory;
  Memory::InstallFastest(4096);
  bool listed = false;
  bool generalOnly = false;
  for (std::uint32_t i = 0; i < Memory::MaskAndCompareRoutineCount(); ++i) {
    const Memory::MaskAndCompareRoutineInfo info =
        Memory::GetMaskAndCompareRoutine(i);
    listed =
        listed || (info.routine == Memory::MaskAndCompare && info.available);
    generalOnly = generalOnly || (info.routine == Memory::MaskAndCompareNoFpu &&
                                  !info.usesFpu);
  }
  Check(listed, "InstallFastest's mask-and-compare is one of the library's");
  Check(generalOnly, "the no-FPU mask-and-compare uses no FPU registers");
  unsigned char frame[4096], ones[4096];
  std::memset(frame, 0x5A, sizeof frame);
  std::memset(ones, 0xFF, sizeof ones);
  unsigned char copy[4096];
  Memory::Copy(copy, frame, sizeof frame);
  Check(Memory::MaskAndCompare(copy, ones, frame, sizeof frame),
        "the installed routines copy and compare");

  if (failures == 0) std::printf("consumer: ok (%s)\n", printed.str().c_str());
  return failures == 0 ? 0 : 1;
}
