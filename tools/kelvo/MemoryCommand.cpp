// SPDX-License-Identifier: Apache-2.0
// kelvo memory: the library's memory routines, which one holds each slot
// after load and after Memory::InstallFastest, and the copy throughput of
// Memory::Copy, every other copy routine of the library and memcpy by size.

#include <KelvoBaseLib/Memory.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AlignedBuffer.h"
#include "Cli.h"
#include "Commands.h"
#include "MemoryRoutines.h"

namespace kelvo {

namespace {

namespace Memory = KelvoBaseLib::Memory;

constexpr std::uint32_t kSmallestSize = 64;
constexpr std::uint32_t kLargestSize = 64u << 20;
constexpr std::uint32_t kDefaultBlockSize = 4096;
constexpr int kRuns = 5;
// Each run copies at least this much, so that small sizes are timed over
// many calls and the clock's resolution does not matter.
constexpr std::uint64_t kBytesPerRun = 16u << 20;

// Gives memcpy the signature of a CopyRoutine, so that it is timed through the same kind of
// indirect call as the library's routines.
void* CallMemcpy(void* destination, const void* source, std::uint32_t count) {
  return std::memcpy(destination, source, count);
}

// Bytes per second of the fastest of kRuns runs.
double Throughput(Memory::CopyRoutine routine, unsigned char* destination,
                  const unsigned char* source, std::uint32_t size) {
  // Read through a volatile so that the compiler sees an unknown routine and
  // keeps every call.
  Memory::CopyRoutine volatile selected = routine;
  // A size of 64 bytes gives 16777216 / 64 = 262144 calls per run. Above 16 MiB the quotient is 0,
  // and the lower bound of 1 still makes one full copy.
  const std::uint64_t calls = std::max<std::uint64_t>(1, kBytesPerRun / size);
  double best = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < calls; ++i)
      selected(destination, source, size);
    const std::chrono::duration<double> elapsed =
        std::chrono::steady_clock::now() - start;
    // A run that the clock shows as zero is skipped, since it would divide by zero; if all runs
    // are, the result is 0.
    if (elapsed.count() > 0) {
      best =
          std::max(best, static_cast<double>(calls) * size / elapsed.count());
    }
  }
  return best;
}

// Uses a larger unit only when it divides the size exactly, so no digits are lost: 65536 gives "64
// KiB", 1572864 gives "1536 KiB" and 1000 gives "1000 B".
void FormatSize(std::uint32_t size, char* text, std::size_t capacity) {
  if (size >= (1u << 20) && size % (1u << 20) == 0) {
    std::snprintf(text, capacity, "%u MiB", static_cast<unsigned>(size >> 20));
  } else if (size >= 1024 && size % 1024 == 0) {
    std::snprintf(text, capacity, "%u KiB", static_cast<unsigned>(size >> 10));
  } else {
    std::snprintf(text, capacity, "%u B", static_cast<unsigned>(size));
  }
}

void PrintRoutine(const char* name, bool usesFpu, bool available) {
  std::printf("  %-24s %-26s %s\n", name,
              usesFpu ? "FPU or SIMD registers" : "general registers only",
              available ? "runs here" : "not on this processor");
}

void PrintRoutines() {
  std::printf("The library's memory routines:\n");
  for (std::uint32_t index = 0; index < Memory::CopyRoutineCount(); ++index) {
    const Memory::CopyRoutineInfo info = Memory::GetCopyRoutine(index);
    PrintRoutine(info.name, info.usesFpu, info.available);
  }
  for (std::uint32_t index = 0; index < Memory::MaskAndCompareRoutineCount();
       ++index) {
    const Memory::MaskAndCompareRoutineInfo info =
        Memory::GetMaskAndCompareRoutine(index);
    PrintRoutine(info.name, info.usesFpu, info.available);
  }
}

void PrintSlotRoutines() {
  std::printf("  Memory::Copy                 %s\n",
              CopyRoutineName(Memory::Copy));
  std::printf("  Memory::CopyNoFpu            %s\n",
              CopyRoutineName(Memory::CopyNoFpu));
  std::printf("  Memory::MaskAndCompare       %s\n",
              MaskAndCompareRoutineName(Memory::MaskAndCompare));
  std::printf("  Memory::MaskAndCompareNoFpu  %s\n",
              MaskAndCompareRoutineName(Memory::MaskAndCompareNoFpu));
}

void PrintSlotsAfterLoad() {
  std::printf("\nMemory routines after load:\n");
  PrintSlotRoutines();
  const std::uint32_t bestTime = CopyBestTime();
  if (bestTime != 0) {
    std::printf(
        "The load-time registration ran: %s measured %lu ticks, the shortest\n"
        "of three timed 8128-byte copies and the best time so far.\n",
        CopyRoutineName(Memory::Copy), static_cast<unsigned long>(bestTime));
  } else {
    std::printf(
        "No copy registration has run: the slots hold their defaults.\n");
  }
}

int RunMemory(const Command& command, const Arguments& arguments) {
  std::uint32_t largest = kLargestSize;
  std::uint32_t blockSize = kDefaultBlockSize;
  bool help = false;
  const int status =
      ParseNumberOptions(command, arguments,
                         {{"--max-size", kSmallestSize, kLargestSize, &largest},
                          {"--block-size", 1, kLargestSize, &blockSize}},
                         &help);
  if (status != kExitOk) return status;
  if (help) return PrintHelp(command);

  PrintRoutines();
  PrintSlotsAfterLoad();
  Memory::InstallFastest(blockSize);
  std::printf("\nAfter Memory::InstallFastest(%u):\n",
              static_cast<unsigned>(blockSize));
  PrintSlotRoutines();

  AlignedBuffer source;
  AlignedBuffer destination;
  if (!source.Allocate(largest, 0x5A) || !destination.Allocate(largest, 0)) {
    std::fprintf(stderr, "kelvo memory: cannot allocate 2 x %u bytes\n",
                 static_cast<unsigned>(largest));
    return kExitFailure;
  }
  // Every copy routine of the library beside the default (the first, which
  // is memcpy): those this processor runs are measured, the others shown as
  // "-".
  std::vector<Memory::CopyRoutineInfo> others;
  for (std::uint32_t index = 1; index < Memory::CopyRoutineCount(); ++index) {
    others.push_back(Memory::GetCopyRoutine(index));
  }
  std::printf(
      "\nCopy throughput in GB/s (10^9 bytes per second), the best of %d runs "
      "over\n"
      "the same buffers; sizes beyond the caches measure the memory itself.\n"
      "Memory::Copy is called through its slot, as InstallFastest left it.\n\n",
      kRuns);
  std::printf("%10s  %12s", "size", "Memory::Copy");
  for (const Memory::CopyRoutineInfo& other : others) {
    std::printf("  %16s", other.name);
  }
  std::printf("  %8s\n", "memcpy");
  for (std::uint64_t size = kSmallestSize; size <= largest; size *= 4) {
    const std::uint32_t count = static_cast<std::uint32_t>(size);
    char sizeText[16];
    FormatSize(count, sizeText, sizeof sizeText);
    const double slot =
        Throughput(Memory::Copy, destination.Data(), source.Data(), count);
    std::printf("%10s  %12.2f", sizeText, slot / 1e9);
    for (const Memory::CopyRoutineInfo& other : others) {
      if (other.available) {
        const double rate =
            Throughput(other.routine, destination.Data(), source.Data(), count);
        std::printf("  %16.2f", rate / 1e9);
      } else {
        std::printf("  %16s", "-");
      }
    }
    const double memcpyRate =
        Throughput(&CallMemcpy, destination.Data(), source.Data(), count);
    std::printf("  %8.2f\n", memcpyRate / 1e9);
    std::fflush(stdout);
  }
  return kExitOk;
}

}  // namespace

const Command kMemoryCommand = {
    "memory", "show the memory routines and their copy throughput",
    "kelvo memory [--max-size BYTES] [--block-size BYTES]",
    "Lists the library's memory routines (whether each uses FPU or SIMD\n"
    "registers and runs on this processor) and names the routine that each\n"
    "of the four memory slots holds after the library's load-time\n"
    "registration (Memory::Copy holds the streaming copy when it measured\n"
    "faster than the default copy while the library loaded) and after\n"
    "Memory::InstallFastest at the block size, as a streaming program calls\n"
    "it at its start; then measures the copy throughput of Memory::Copy, the\n"
    "library's other copy routines and memcpy at sizes from 64 B, growing\n"
    "fourfold.\n"
    "\n"
    "options:\n"
    "  --max-size BYTES    the largest size measured, 64 to 67108864 (64 MiB,\n"
    "                      the default)\n"
    "  --block-size BYTES  the block size given to Memory::InstallFastest, 1\n"
    "                      to 67108864 (4096, the default)\n"
    "numbers are decimal, or hexadecimal after 0x (0x10000 is 65536); each\n"
    "option is given once at most\n",
    RunMemory};

}  // namespace kelvo
