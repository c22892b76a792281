// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/ListVoidPtr.h>
// The exported definitions of the operations that callers inline.
#include <KelvoBaseLib/internal/ListVoidPtrInline.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "result/ResultInLibrary.h"

namespace KelvoBaseLib {
namespace {

constexpr std::uint32_t kGrowthStep = 16;
constexpr std::uint32_t kMaxCapacity =
    std::numeric_limits<std::uint32_t>::max() / kGrowthStep * kGrowthStep;
// Slots whose byte size still fits in a size_t: the limit on 32-bit
// targets, where 2^30 pointers or more cannot be sized.
constexpr std::size_t kMaxSlots =
    std::numeric_limits<std::size_t>::max() / sizeof(void*);

// Storage for `capacity` slots, or null when it cannot be allocated or its
// byte size cannot be represented.
void** AllocateSlots(std::uint32_t capacity) noexcept {
  if (static_cast<unsigned long long>(capacity) > kMaxSlots) return nullptr;
  return new (std::nothrow) void*[capacity];
}

// The capacity a copy needs for `count` items: the started steps of 16.
// `count` comes from a list whose capacity is a multiple of 16, so this
// cannot overflow.
std::uint32_t CapacityFor(std::uint32_t count) {
  return (count + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
}

// Slot of position `index` (below the capacity) of a ring that starts at
// slot `head`, without a division. head < capacity and index < capacity, so
// neither branch can overflow (head + index could, with a capacity above
// 2^31).
std::uint32_t SlotOf(std::uint32_t head, std::uint32_t capacity,
                     std::uint32_t index) {
  const std::uint32_t toEnd = capacity - head;
  return index < toEnd ? head + index : index - toEnd;
}

void CopySlots(void** destination, void* const* source, std::uint32_t count) {
  std::memcpy(destination, source, count * sizeof(void*));
}

// Copies the `count` items of a ring that starts at slot `head` of
// `capacity` slots, in position order, to destination[0 .. count - 1]: at
// most two block copies, from the head to the end of the storage, then the
// wrapped part from slot 0.
void CopyRing(void** destination, void* const* storage, std::uint32_t head,
              std::uint32_t count, std::uint32_t capacity) {
  if (count == 0) return;
  const std::uint32_t toEnd = capacity - head;
  if (count <= toEnd) {
    CopySlots(destination, storage + head, count);
    return;
  }
  CopySlots(destination, storage + head, toEnd);
  CopySlots(destination + toEnd, storage, count - toEnd);
}

}  // namespace

ListVoidPtr::ListVoidPtr() noexcept
    : count_(0), head_(0), capacity_(0), storage_(nullptr) {}

ListVoidPtr::ListVoidPtr(const ListVoidPtr& other) noexcept
    : count_(0), head_(0), capacity_(0), storage_(nullptr) {
  if (other.count_ == 0) return;
  const std::uint32_t capacity = CapacityFor(other.count_);
  void** slots = AllocateSlots(capacity);
  if (slots == nullptr) return;  // documented: the copy stays empty
  CopyRing(slots, other.storage_, other.head_, other.count_, other.capacity_);
  storage_ = slots;
  capacity_ = capacity;
  count_ = other.count_;
}

ListVoidPtr::~ListVoidPtr() {
  delete[] storage_;
  storage_ = nullptr;
}

ListVoidPtr& ListVoidPtr::operator=(const ListVoidPtr& other) noexcept {
  if (&other == this) return *this;
  if (other.count_ > capacity_) {
    // Allocate before touching anything, so a failure leaves this list as
    // it was.
    const std::uint32_t capacity = CapacityFor(other.count_);
    void** slots = AllocateSlots(capacity);
    if (slots == nullptr) return *this;
    delete[] storage_;
    storage_ = slots;
    capacity_ = capacity;
  }
  CopyRing(storage_, other.storage_, other.head_, other.count_,
           other.capacity_);
  head_ = 0;
  count_ = other.count_;
  return *this;
}

unsigned int ListVoidPtr::GetCount() const noexcept { return count_; }

bool ListVoidPtr::IsEmpty() const noexcept { return count_ == 0; }

void* ListVoidPtr::GetItem(unsigned int index) noexcept {
  return index < count_ ? storage_[SlotOf(head_, capacity_, index)] : nullptr;
}

const void* ListVoidPtr::GetItem(unsigned int index) const noexcept {
  return index < count_ ? storage_[SlotOf(head_, capacity_, index)] : nullptr;
}

void ListVoidPtr::Erase(unsigned int index) noexcept {
  if (index >= count_) return;
  const std::uint32_t lastSlot = SlotOf(head_, capacity_, count_ - 1);
  --count_;
  if (index == count_) return;  // the last item: nothing moves
  // Move the items behind the erased one up one slot. The slot of the former
  // last item keeps its stale copy, and the head stays where it is.
  const std::uint32_t slot = SlotOf(head_, capacity_, index);
  if (slot < lastSlot) {
    std::memmove(storage_ + slot, storage_ + slot + 1,
                 (lastSlot - slot) * sizeof(void*));
    return;
  }
  // The run wraps: the part up to the end of the storage, the item that
  // crosses from slot 0 to the last slot, then the part from slot 1 on.
  const std::uint32_t lastIndex = capacity_ - 1;
  std::memmove(storage_ + slot, storage_ + slot + 1,
               (lastIndex - slot) * sizeof(void*));
  storage_[lastIndex] = storage_[0];
  std::memmove(storage_, storage_ + 1, lastSlot * sizeof(void*));
}

// After a growth the items lie in slots 0 to count_ - 1 and there is room
// behind them: the push needs no wrap and no second test.
Result ListVoidPtr::GrowAndPush(void* item, bool atFront) noexcept {
  Result grown = IncreaseSize();
  if (!grown.IsOK()) return grown;
  if (atFront) {
    head_ = capacity_ - 1;
    storage_[head_] = item;
  } else {
    storage_[count_] = item;
  }
  ++count_;
  return Result(Result::OK);
}

Result ListVoidPtr::IncreaseSize() noexcept {
  if (capacity_ >= kMaxCapacity) return Result(Result::NOT_ENOUGH_MEMORY);
  const std::uint32_t capacity = capacity_ + kGrowthStep;
  void** slots = AllocateSlots(capacity);
  if (slots == nullptr) return Result(Result::NOT_ENOUGH_MEMORY);
  CopyRing(slots, storage_, head_, count_, capacity_);
  delete[] storage_;
  storage_ = slots;
  capacity_ = capacity;
  head_ = 0;
  return Result(Result::OK);
}

}  // namespace KelvoBaseLib
