// SPDX-License-Identifier: Apache-2.0
// Memory.h: the replaceable memory routines, copy and mask-and-compare.
//
// Each operation has two slots, plain writable function pointers that callers
// call through. The general slot (Copy, MaskAndCompare) may hold any routine;
// a registration puts a routine into the no-FPU slot (CopyNoFpu,
// MaskAndCompareNoFpu) only when it was registered as using no
// floating-point or SIMD registers. Every slot starts with a portable default
// as part of the library's static data: the slots are valid before any code
// of the library has run.
//
// Until a registration replaces them, the no-FPU slots hold the defaults,
// and only one of those keeps to general-purpose registers:
// MaskAndCompareNoFpu's is built that way, but CopyNoFpu's is the default
// copy, which calls the C runtime's memcpy, and memcpy may use SIMD
// registers. Where that state must not be touched, register (or store) a
// copy routine that uses general-purpose registers only before relying on
// CopyNoFpu.
//
// RegisterCopy and RegisterMaskAndCompare time a candidate against the
// routine that holds the slot and install it only when it measured strictly
// faster. While the library loads on a processor with SSE2 it registers its
// streaming copy itself, so Copy may then hold that one.
//
// A streaming program calls InstallFastest once at start-up, with its frame
// (or block) size, before it starts its threads:
//   KelvoBaseLib::Memory::InstallFastest(frameSize);
// Every slot then holds the library's fastest routine for blocks of that size
// on this processor, the no-FPU slots the fastest of those that keep to
// general-purpose registers.
//
// Thread safety: nothing here locks. Calling through a slot is safe from any
// number of threads while no registration or direct store into a slot runs.
// Registrations must not run concurrently with each other or with calls
// through the slots: register at start-up, before other threads use them.

#ifndef KELVOBASELIB_MEMORY_H_
#define KELVOBASELIB_MEMORY_H_

#include <KelvoBaseLib/Export.h>

#include <cstdint>

namespace KelvoBaseLib {
// The replaceable memory routines: their slots and their registration.
namespace Memory {

// Copies `count` bytes from `source` to `destination` and returns
// `destination`. The regions must not overlap.
typedef void* (*CopyRoutine)(void* destination, const void* source,
                             std::uint32_t count);

// True when (first AND second) equals third over the bytes compared. Which
// bytes of an odd count are compared is up to the routine; the default one
// leaves the last byte out, so a count of 1 always yields true.
typedef bool (*MaskAndCompareRoutine)(const void* first, const void* second,
                                      const void* third, std::uint32_t count);

// The slots. Callers pass regions valid for the whole count; the routines
// check nothing and report nothing. A direct store into a slot bypasses
// measurement: later registrations still compare against the times measured
// before.
extern KELVOBASELIB_API CopyRoutine Copy;
extern KELVOBASELIB_API CopyRoutine CopyNoFpu;
extern KELVOBASELIB_API MaskAndCompareRoutine MaskAndCompare;
extern KELVOBASELIB_API MaskAndCompareRoutine MaskAndCompareNoFpu;

// Offers a candidate. The first registration of an operation also times the
// routine that its general slot holds at that moment. The candidate enters
// the general slot when it is strictly faster than the best time so far, and
// the no-FPU slot when, in addition, `usesFpu` is false and it is strictly
// faster than that slot's best time. `usesFpu` is true for a routine that
// uses floating-point or SIMD registers. `name` is accepted and not used.
// Neither function reports anything; a measurement that cannot obtain its
// storage never installs its candidate.
KELVOBASELIB_API void RegisterCopy(CopyRoutine routine, bool usesFpu,
                                   const char* name);
KELVOBASELIB_API void RegisterMaskAndCompare(MaskAndCompareRoutine routine,
                                             bool usesFpu, const char* name);

// One copy routine of the library, as GetCopyRoutine describes it.
struct CopyRoutineInfo {
  // The routine's name ("DefaultCopy", "MemorySSE::Copy0", ...); null past
  // the last routine.
  const char* name;
  // The routine itself; null past the last routine.
  CopyRoutine routine;
  // True when the routine uses floating-point or SIMD registers: it never
  // enters CopyNoFpu by InstallFastest.
  bool usesFpu;
  // True when this processor (and its operating system) runs the routine.
  bool available;
};

// One mask-and-compare routine of the library, as GetMaskAndCompareRoutine
// describes it.
struct MaskAndCompareRoutineInfo {
  // The routine's name ("DefaultMaskAndCompare", "MaskAndCompareAvx2", ...);
  // null past the last routine.
  const char* name;
  // The routine itself; null past the last routine.
  MaskAndCompareRoutine routine;
  // True when the routine uses floating-point or SIMD registers: it never
  // enters MaskAndCompareNoFpu by InstallFastest.
  bool usesFpu;
  // True when this processor (and its operating system) runs the routine.
  bool available;
};

// The library's routines, read-only: what this build of the library holds,
// including the routines this processor does not run (available false).
// Index 0 is the default that the slots start with; the list is the same
// for the whole process.

// Returns how many copy routines this build holds; at least 1.
KELVOBASELIB_API std::uint32_t CopyRoutineCount();
// Returns the copy routine at `index`, or a description of null name and
// null routine when `index` is not below CopyRoutineCount().
KELVOBASELIB_API CopyRoutineInfo GetCopyRoutine(std::uint32_t index);
// Returns how many mask-and-compare routines this build holds; at least 1.
KELVOBASELIB_API std::uint32_t MaskAndCompareRoutineCount();
// Returns the mask-and-compare routine at `index`, or a description of null
// name and null routine when `index` is not below
// MaskAndCompareRoutineCount().
KELVOBASELIB_API MaskAndCompareRoutineInfo
GetMaskAndCompareRoutine(std::uint32_t index);

// Times every routine of the library that this processor runs at blocks of
// `blockSize` bytes, the way a stream uses them: copies from one source
// block into destination blocks taken in turn from a pool of frames, and
// mask-and-compares of those frames against the source with an all-ones
// mask. Each routine runs several interleaved passes and counts with its
// shortest. Then stores the fastest copy into Copy and the fastest
// mask-and-compare into MaskAndCompare, and the fastest of those registered
// as using no floating-point or SIMD registers into CopyNoFpu and
// MaskAndCompareNoFpu (a no-FPU slot for which the library has no such
// routine keeps what it holds). The slots are replaced whatever they held;
// the stores are direct ones, so the registrations' best times stay as they
// are. A `blockSize` of 0, or storage that cannot be obtained, leaves every
// slot as it is. Reports nothing. The registrations' threading rule holds:
// call it at start-up, before other threads use the slots. It costs, for the
// time of the call, a pool of two to eight blocks (eight of 4 MiB or less,
// as many as fit into 32 MiB, two of a larger block) and two blocks more,
// and some milliseconds, growing with `blockSize`.
KELVOBASELIB_API void InstallFastest(std::uint32_t blockSize);

}  // namespace Memory
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_MEMORY_H_
