// SPDX-License-Identifier: Apache-2.0
// AlignedBuffer.h: a byte buffer on a 64-byte boundary, for frames and copy
// measurements (the streaming copy uses aligned loads when the source is on
// a 16-byte boundary, and cache lines are 64 bytes).
//
// Thread safety: a plain value; one thread at a time, or read-only sharing.

#ifndef KELVO_TOOLS_KELVO_ALIGNEDBUFFER_H_
#define KELVO_TOOLS_KELVO_ALIGNEDBUFFER_H_

#include <cstddef>
#include <memory>

namespace kelvo {

class AlignedBuffer {
 public:
  enum { ALIGNMENT = 64 };

  AlignedBuffer() = default;
  AlignedBuffer(AlignedBuffer&&) = default;
  AlignedBuffer& operator=(AlignedBuffer&&) = default;

  // Replaces the buffer by one of `size` bytes, each set to `fill` so that
  // no page fault lands in a later measurement. False, and no buffer, when
  // the memory cannot be had.
  bool Allocate(std::size_t size, unsigned char fill);

  unsigned char* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  std::unique_ptr<unsigned char[]> storage_;
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace kelvo

#endif  // KELVO_TOOLS_KELVO_ALIGNEDBUFFER_H_
