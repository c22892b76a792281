// SPDX-License-Identifier: Apache-2.0
#include "platform/Config.h"
#include "platform/Platform.h"
#include "platform/win32/Win32.h"

namespace KelvoBaseLib {
namespace platform_internal {

// The feature numbers of IsProcessorFeaturePresent; each answer also says
// that the system saves the registers. Older SDK headers lack the AVX ones.
namespace {
constexpr DWORD kSse2Feature = 10;    // PF_XMMI64_INSTRUCTIONS_AVAILABLE
constexpr DWORD kAvx2Feature = 40;    // PF_AVX2_INSTRUCTIONS_AVAILABLE
constexpr DWORD kAvx512Feature = 41;  // PF_AVX512F_INSTRUCTIONS_AVAILABLE
}  // namespace

bool ProcessorHas(ProcessorFeature feature) {
  switch (feature) {
    case ProcessorFeature::kSse2:
      return KELVOBASELIB_HAVE_SSE2 &&
             IsProcessorFeaturePresent(kSse2Feature) != FALSE;
    case ProcessorFeature::kAvx2:
      return KELVOBASELIB_HAVE_AVX2 &&
             IsProcessorFeaturePresent(kAvx2Feature) != FALSE;
    case ProcessorFeature::kAvx512:
      // Number 41 says AVX-512F only, and Windows has none for BW: should a
      // Windows build get AVX-512 routines, it must ask CPUID for BW too.
      return KELVOBASELIB_HAVE_AVX512 &&
             IsProcessorFeaturePresent(kAvx512Feature) != FALSE;
  }
  return false;
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib
