// SPDX-License-Identifier: Apache-2.0
// A first look at the library: status values and a gate shared by threads.

#include <KelvoBaseLib/KelvoBaseLib.h>

#include <cstdio>
#include <thread>
#include <vector>

using KelvoBaseLib::Gate;
using KelvoBaseLib::LockScope;
using KelvoBaseLib::Result;

namespace {

Result CheckFrameSize(unsigned width, unsigned height) {
  if (width == 0 || height == 0) {
    return Result(Result::INVALID_ARGUMENT, "frame of %ux%u pixels", width,
                  height);
  }
  return Result::OK;
}

}  // namespace

int main() {
  Result status = CheckFrameSize(640, 480);
  status |= CheckFrameSize(0, 480);    // a failure is kept...
  status |= CheckFrameSize(320, 240);  // ...and not replaced by a success
  std::printf("status: %s (kernel code 0x%08lX): %s\n", status.GetCodeString(),
              status.GetKernelCode(),
              status.GetDescription() ? status.GetDescription() : "");

  Gate gate;
  long frames = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        LockScope hold(gate);
        ++frames;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::printf("frames counted under the gate: %ld\n", frames);
  return frames == 40000 && status.IsFailure() ? 0 : 1;
}
