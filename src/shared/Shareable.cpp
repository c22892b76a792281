// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Shareable.h>
#include <KelvoBaseLib/internal/AtomicCounter.h>

#include "platform/ThreadSanitizer.h"

namespace KelvoBaseLib {
namespace {

// With TSan in the process: every reference given back releases what its
// holder did with the object, and the last one acquires all of it before
// OnRelease hands the object on or deletes it. On the counter's address,
// where TSan keys the ordering of a caller's own (instrumented, inlined)
// decrements, so that the two copies of Unlock agree. Out of line, so that
// the ordinary path keeps its shape.
__attribute__((noinline)) std::int32_t GiveBackTellingTsan(
    std::int32_t volatile* counter) {
  platform_internal::TsanRelease(const_cast<const std::int32_t*>(counter));
  const std::int32_t left = shared_internal::AtomicDecrement(counter);
  if (left <= 0) {
    platform_internal::TsanAcquire(const_cast<const std::int32_t*>(counter));
  }
  return left;
}

}  // namespace
}  // namespace KelvoBaseLib

#define KELVOBASELIB_SHAREABLE_GIVE_BACK(counter)          \
  (__builtin_expect(platform_internal::TsanInProcess(), 0) \
       ? GiveBackTellingTsan(counter)                      \
       : shared_internal::AtomicDecrement(counter))

// The exported definitions of Lock, Unlock and GetRefCount, which callers
// inline where they can.
#include <KelvoBaseLib/internal/ShareableInline.h>

namespace KelvoBaseLib {

Shareable::Shareable() noexcept : refCount_(1) {}

Shareable::~Shareable() {}

void Shareable::OnRelease() { delete this; }

}  // namespace KelvoBaseLib
