#include "platform/Platform.h"
#include "platform/win32/Win32.h"

namespace KelvoBaseLib {
namespace platform {

static_assert(sizeof(LONG) == sizeof(std::int32_t), "LONG is 32 bits");

// InterlockedIncrement and InterlockedDecrement return the new value and are
// full memory barriers.
std::int32_t AtomicIncrement(std::int32_t volatile* value) {
  return InterlockedIncrement(reinterpret_cast<LONG volatile*>(value));
}

std::int32_t AtomicDecrement(std::int32_t volatile* value) {
  return InterlockedDecrement(reinterpret_cast<LONG volatile*>(value));
}

}  // namespace platform
}  // namespace KelvoBaseLib
