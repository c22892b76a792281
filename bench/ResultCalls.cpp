// SPDX-License-Identifier: Apache-2.0
// A bench-only shared library: functions that return a status, called by
// kelvo_bench through the dynamic linker as a user's code calls into a
// library of its own.

#include <KelvoBaseLib/Result.h>

#include <system_error>

#define KELVO_BENCH_EXPORT __attribute__((visibility("default")))

namespace kelvo_bench {

KELVO_BENCH_EXPORT KelvoBaseLib::Result ReturnResultOK() {
  return KelvoBaseLib::Result::OK;
}

KELVO_BENCH_EXPORT std::error_code ReturnErrorCodeOK() {
  return std::error_code();
}

}  // namespace kelvo_bench
