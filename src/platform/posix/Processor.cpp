#include "platform/Platform.h"

namespace KelvoBaseLib {
namespace platform {

bool ProcessorHasSse2() {
#if defined(__x86_64__)
  return true;  // part of the x86-64 baseline
#elif defined(__i386__)
  // CPUID leaf 1, EDX bit 26. The kernel saves the SSE state of every
  // thread on any processor that reports SSE2, so the bit alone decides.
  __builtin_cpu_init();  // may run before the constructors of libgcc
  return __builtin_cpu_supports("sse2") != 0;
#else
  return false;
#endif
}

}  // namespace platform
}  // namespace KelvoBaseLib
