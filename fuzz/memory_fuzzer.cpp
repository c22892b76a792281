// SPDX-License-Identifier: Apache-2.0
// Every copy and mask-and-compare routine of the library's tables that this
// processor runs, against plain byte-wise references, over arbitrary
// alignments and counts.
//
// Sources are heap buffers that end exactly where the routine's count ends,
// so AddressSanitizer catches any read past them; the destination sits
// between guard bytes whose values are checked after every copy. The
// routines in the public slots (whatever the load-time registration left
// there) are run over the same data.

#include <KelvoBaseLib/Memory.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "memory/MemoryInternal.h"
#include "memory/RoutineTable.h"

using KelvoBaseLib::Memory::CopyRoutine;
using KelvoBaseLib::Memory::MaskAndCompareRoutine;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::size_t kGuard = 32;
constexpr std::uint8_t kGuardByte = 0xA5;
constexpr std::uint32_t kMaxCopy = 8192;
constexpr std::uint32_t kMaxCompare = 1024;

// `count` bytes of the input's data at `offset` bytes into a heap block that
// ends right after them.
class Region {
 public:
  Region(const std::vector<std::uint8_t>& bytes, std::size_t offset)
      : block_(new std::uint8_t[offset + bytes.size()]), offset_(offset) {
    std::memset(block_, 0x5A, offset);
    if (!bytes.empty())
      std::memcpy(block_ + offset, bytes.data(), bytes.size());
  }
  ~Region() { delete[] block_; }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  const std::uint8_t* Data() const { return block_ + offset_; }

 private:
  std::uint8_t* block_;
  std::size_t offset_;
};

std::vector<std::uint8_t> Bytes(FuzzInput& input, std::uint32_t count) {
  std::vector<std::uint8_t> bytes = input.TakeBytes(count);
  // Short inputs still give long copies: repeat what there is.
  const std::size_t given = bytes.size();
  bytes.resize(count);
  for (std::size_t i = given; i < count; ++i) {
    bytes[i] =
        given == 0 ? static_cast<std::uint8_t>(i * 131) : bytes[i % given];
  }
  return bytes;
}

void CheckCopy(CopyRoutine routine, FuzzInput& input) {
  const std::uint32_t count = input.Take<std::uint16_t>() % (kMaxCopy + 1);
  const std::size_t sourceOffset = input.Take<std::uint8_t>() % 64;
  const std::size_t destinationOffset = input.Take<std::uint8_t>() % 64;
  const std::vector<std::uint8_t> bytes = Bytes(input, count);
  const Region source(bytes, sourceOffset);

  // Guard, the offset, the destination, guard: the block ends after the
  // last guard byte, so a write past it is caught as well.
  const std::size_t total = kGuard + destinationOffset + count + kGuard;
  std::vector<std::uint8_t> block(total, kGuardByte);
  std::uint8_t* destination = block.data() + kGuard + destinationOffset;

  Check(routine(destination, source.Data(), count) == destination);
  Check(count == 0 || std::memcmp(destination, bytes.data(), count) == 0);
  for (std::size_t i = 0; i < kGuard + destinationOffset; ++i) {
    Check(block[i] == kGuardByte);
  }
  for (std::size_t i = kGuard + destinationOffset + count; i < total; ++i) {
    Check(block[i] == kGuardByte);
  }
}

// The default routine's contract: byte by byte, (first AND second) equals
// third over the count rounded down to even (the last byte of an odd count
// is left out).
bool ReferenceMaskAndCompare(const std::uint8_t* first,
                             const std::uint8_t* second,
                             const std::uint8_t* third, std::uint32_t count) {
  for (std::uint32_t i = 0; i < (count & ~1u); ++i) {
    if ((first[i] & second[i]) != third[i]) return false;
  }
  return true;
}

void CheckMaskAndCompare(MaskAndCompareRoutine routine, FuzzInput& input) {
  const std::uint32_t count = input.Take<std::uint16_t>() % (kMaxCompare + 1);
  std::size_t offsets[3];
  for (std::size_t& offset : offsets) offset = input.Take<std::uint8_t>() % 16;
  const std::vector<std::uint8_t> first = Bytes(input, count);
  const std::vector<std::uint8_t> second = Bytes(input, count);
  // Mostly the matching third, with a few bits changed where the input says,
  // so that both answers come up.
  std::vector<std::uint8_t> third(count);
  for (std::uint32_t i = 0; i < count; ++i) third[i] = first[i] & second[i];
  const std::uint8_t flips = input.Take<std::uint8_t>() % 4;
  for (std::uint8_t f = 0; f < flips && count != 0; ++f) {
    const std::uint32_t at = input.Take<std::uint16_t>() % count;
    third[at] ^=
        static_cast<std::uint8_t>(1u << (input.Take<std::uint8_t>() % 8));
  }
  const Region a(first, offsets[0]);
  const Region b(second, offsets[1]);
  const Region c(third, offsets[2]);

  const bool expected =
      ReferenceMaskAndCompare(a.Data(), b.Data(), c.Data(), count);
  Check(routine(a.Data(), b.Data(), c.Data(), count) == expected);
  Check(routine(b.Data(), a.Data(), c.Data(), count) == expected);
}

// The routines to check: the slots, then every row this processor runs.
template <typename Routine>
std::vector<Routine> Routines(
    KelvoBaseLib::memory_internal::RoutineTable<Routine> table, Routine general,
    Routine noFpu) {
  std::vector<Routine> routines = {general, noFpu};
  for (const auto& row : table) {
    if (row.available()) routines.push_back(row.routine);
  }
  return routines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  namespace memory = KelvoBaseLib::Memory;
  namespace internal = KelvoBaseLib::memory_internal;
  static const std::vector<CopyRoutine> copies =
      Routines(internal::CopyRoutines(), memory::Copy, memory::CopyNoFpu);
  static const std::vector<MaskAndCompareRoutine> compares =
      Routines(internal::MaskAndCompareRoutines(), memory::MaskAndCompare,
               memory::MaskAndCompareNoFpu);
  FuzzInput input(data, size);
  for (int step = 0; step < 8 && !input.Empty(); ++step) {
    const std::size_t choice =
        input.Take<std::uint8_t>() % (copies.size() + compares.size());
    if (choice < copies.size()) {
      CheckCopy(copies[choice], input);
    } else {
      CheckMaskAndCompare(compares[choice - copies.size()], input);
    }
  }
  return 0;
}
