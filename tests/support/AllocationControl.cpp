// SPDX-License-Identifier: Apache-2.0
#include "AllocationControl.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace kelvo_test {
namespace {

// Backs the global allocation operators with malloc and free, while letting a probe on the current
// thread count or fail requests. Each operator new goes through Allocate or AllocateAligned, which
// asks ShouldFail first and then marks the block's header with whether a probe was active. Release
// and ReleaseAligned read that mark back, so the outstanding count falls only for blocks that
// raised it. Plain and aligned blocks have different layouts, so each must go back through its own
// release function.
struct ProbeState {
  std::size_t failAt = 0;
  bool failEveryLater = false;
  std::size_t attempts = 0;
  std::size_t failures = 0;
};

// Null on a thread without a probe, so its requests skip the counters; that is why the fields of
// ProbeState need no atomics.
thread_local ProbeState* tActiveProbe = nullptr;
ProbeState gProbeStorage;  // probes do not nest, so one state serves
// Atomic because a counted block may be released on a thread other than the probe's.
std::atomic<long> gOutstanding{0};

// Each block carries a header that says whether a probe counted it, so a
// block freed after the probe ended (or on another thread) still balances.
constexpr std::size_t kHeader = alignof(std::max_align_t) > 16
                                    ? alignof(std::max_align_t)
                                    : 16;

// Counts the attempt before judging it, so positions start at 1. With failAt 3, attempt 3 fails
// and attempt 4 succeeds; with failEveryLater also set, attempts 4, 5 and so on fail too.
bool ShouldFail() {
  ProbeState* probe = tActiveProbe;
  if (probe == nullptr) return false;
  ++probe->attempts;
  const bool fail =
      probe->failAt != 0 &&
      (probe->attempts == probe->failAt ||
       (probe->failEveryLater && probe->attempts > probe->failAt));
  if (fail) ++probe->failures;
  return fail;
}

void* Allocate(std::size_t size) {
  if (ShouldFail()) return nullptr;
  const bool counted = tActiveProbe != nullptr;
  unsigned char* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (raw == nullptr) return nullptr;
  *reinterpret_cast<bool*>(raw) = counted;
  if (counted) gOutstanding.fetch_add(1, std::memory_order_relaxed);
  // kHeader is a multiple of the strictest fundamental alignment, so the shifted pointer stays as
  // well aligned as malloc's own.
  return raw + kHeader;
}

void Release(void* block) {
  if (block == nullptr) return;
  unsigned char* raw = static_cast<unsigned char*>(block) - kHeader;
  if (*reinterpret_cast<bool*>(raw)) {
    gOutstanding.fetch_sub(1, std::memory_order_relaxed);
  }
  std::free(raw);
}

void* AllocateOrThrow(std::size_t size) {
  // A zero-byte request becomes one byte, so the result points inside the malloc block and not
  // just past its end.
  void* block = Allocate(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateAligned(std::size_t size, std::size_t alignment) {
  // Over-aligned requests are rare in tests; serve them from a block large
  // enough to align inside, remembering the block just before the result.
  if (ShouldFail()) return nullptr;
  const bool counted = tActiveProbe != nullptr;
  // Room for the header, the saved pointer and the worst-case shift to the next aligned address.
  const std::size_t total = size + alignment + sizeof(void*) + kHeader;
  unsigned char* raw = static_cast<unsigned char*>(std::malloc(total));
  if (raw == nullptr) return nullptr;
  *reinterpret_cast<bool*>(raw) = counted;
  if (counted) gOutstanding.fetch_add(1, std::memory_order_relaxed);
  std::size_t address =
      reinterpret_cast<std::size_t>(raw + kHeader + sizeof(void*));
  // Rounds up, which works only for a power-of-two alignment. With a 16-byte header, 8-byte
  // pointers and alignment 64, raw 0x1010 gives 0x1028, rounded to 0x1040; the saved pointer then
  // sits at 0x1038, clear of the header.
  address = (address + alignment - 1) & ~(alignment - 1);
  reinterpret_cast<void**>(address)[-1] = raw;
  return reinterpret_cast<void*>(address);
}

void ReleaseAligned(void* block) {
  if (block == nullptr) return;
  // The shift varies from block to block, so the start of the malloc block is read from the slot
  // before the result.
  unsigned char* raw =
      static_cast<unsigned char*>(static_cast<void**>(block)[-1]);
  if (*reinterpret_cast<bool*>(raw)) {
    gOutstanding.fetch_sub(1, std::memory_order_relaxed);
  }
  std::free(raw);
}

}  // namespace

AllocationProbe::AllocationProbe(std::size_t failAt, bool failEveryLater) {
  gProbeStorage = ProbeState();
  gProbeStorage.failAt = failAt;
  gProbeStorage.failEveryLater = failEveryLater;
  gOutstanding.store(0, std::memory_order_relaxed);
  // Set last, so counting begins only once the state has been reset.
  tActiveProbe = &gProbeStorage;
}

// Clears the pointer of the thread it runs on, so a probe must be destroyed on the thread that
// made it.
AllocationProbe::~AllocationProbe() { tActiveProbe = nullptr; }

std::size_t AllocationProbe::Attempts() const { return gProbeStorage.attempts; }

std::size_t AllocationProbe::Failures() const { return gProbeStorage.failures; }

long AllocationProbe::Outstanding() const {
  return gOutstanding.load(std::memory_order_relaxed);
}

}  // namespace kelvo_test

// The replaced global allocation functions.

void* operator new(std::size_t size) {
  return kelvo_test::AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return kelvo_test::AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return kelvo_test::Allocate(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return kelvo_test::Allocate(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { kelvo_test::Release(block); }
void operator delete[](void* block) noexcept { kelvo_test::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  kelvo_test::Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  kelvo_test::Release(block);
}
// The size is not needed, since the header holds all that Release reads.
void operator delete(void* block, std::size_t) noexcept {
  kelvo_test::Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  kelvo_test::Release(block);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  void* block =
      kelvo_test::AllocateAligned(size, static_cast<std::size_t>(alignment));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return kelvo_test::AllocateAligned(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return kelvo_test::AllocateAligned(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::align_val_t) noexcept {
  kelvo_test::ReleaseAligned(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  kelvo_test::ReleaseAligned(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  kelvo_test::ReleaseAligned(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  kelvo_test::ReleaseAligned(block);
}
// A nothrow new expression calls this form when the object's constructor throws.
void operator delete(void* block, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  kelvo_test::ReleaseAligned(block);
}
void operator delete[](void* block, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  kelvo_test::ReleaseAligned(block);
}
