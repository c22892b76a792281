// SPDX-License-Identifier: Apache-2.0
#include "platform/Config.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace platform_internal {

bool ProcessorHasSse2() {
#if KELVOBASELIB_HAVE_SSE2
  // CPUID leaf 1, EDX bit 26 (always set on x86-64, part of its baseline).
  // The kernel saves the SSE state of every thread on any processor that
  // reports SSE2, so the bit alone decides.
  __builtin_cpu_init();  // may run before the constructors of libgcc
  return __builtin_cpu_supports("sse2") != 0;
#else
  return false;  // no streaming copy is built to use it
#endif
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
