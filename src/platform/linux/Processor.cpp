// SPDX-License-Identifier: Apache-2.0
#include "platform/Config.h"
#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace platform_internal {

bool ProcessorHas(ProcessorFeature feature) {
#if KELVOBASELIB_PROCESSOR_X86
  // CPUID, read once by the runtime. SSE2: leaf 1, EDX bit 26 (part of the
  // x86-64 baseline); the kernel saves the SSE state of every thread on any
  // processor that reports it. The AVX answers are set only when XGETBV
  // shows that the kernel saves the YMM (and ZMM, mask) registers too.
  __builtin_cpu_init();  // may run before the constructors of libgcc
  switch (feature) {
    case ProcessorFeature::kSse2:
      return KELVOBASELIB_HAVE_SSE2 && __builtin_cpu_supports("sse2") != 0;
    case ProcessorFeature::kAvx2:
      return KELVOBASELIB_HAVE_AVX2 && __builtin_cpu_supports("avx2") != 0;
    case ProcessorFeature::kAvx512:
      return KELVOBASELIB_HAVE_AVX512 &&
             __builtin_cpu_supports("avx512f") != 0 &&
             __builtin_cpu_supports("avx512bw") != 0;
  }
  return false;
#else
  (void)feature;
  return false;  // no routine is built for any of them
#endif
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
