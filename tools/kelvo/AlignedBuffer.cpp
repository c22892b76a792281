// SPDX-License-Identifier: Apache-2.0
#include "AlignedBuffer.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace kelvo {

// Allocates 64 spare bytes and points data_ at the first aligned one; the old block goes first, so
// failure leaves the buffer empty.
bool AlignedBuffer::Allocate(std::size_t size, unsigned char fill) {
  storage_.reset();
  data_ = nullptr;
  size_ = 0;
  if (size > static_cast<std::size_t>(-1) - ALIGNMENT) return false;
  storage_.reset(new (std::nothrow) unsigned char[size + ALIGNMENT]);
  if (!storage_) return false;
  const std::uintptr_t address =
      reinterpret_cast<std::uintptr_t>(storage_.get());
  // An address 16 past a boundary gives 48; an aligned one gives 0.
  const std::size_t offset = (ALIGNMENT - address % ALIGNMENT) % ALIGNMENT;
  data_ = storage_.get() + offset;
  size_ = size;
  std::memset(data_, fill, size);
  return true;
}

}  // namespace kelvo
