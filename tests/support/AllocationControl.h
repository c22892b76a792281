// SPDX-License-Identifier: Apache-2.0
// AllocationControl.h: a test binary's replacement of the global operator new
// family, which counts allocations and can fail chosen ones.
//
// Link the `kelvo_allocation_control` library into a test binary to replace
// operator new/new[]/delete/delete[] (plain, nothrow, sized, aligned) for the
// whole binary. Only allocations made on a thread while an AllocationProbe is
// alive on it are counted or failed; everything else passes straight to
// malloc/free.
//
// The replacement reaches code inside the shared library on ELF platforms
// (the executable's definitions interpose). A Windows DLL keeps its own
// operator new, so tests that fail the library's allocations link the
// white-box archive (kelvo_internal), not the DLL.

#ifndef KELVOBASELIB_TESTS_SUPPORT_ALLOCATIONCONTROL_H_
#define KELVOBASELIB_TESTS_SUPPORT_ALLOCATIONCONTROL_H_

#include <cstddef>

namespace kelvo_test {

// Counts (and optionally fails) allocations on the constructing thread for
// its lifetime. Probes do not nest.
class AllocationProbe {
 public:
  // failAt = 0 fails nothing; failAt = n fails the n-th allocation (1-based)
  // and, with failEveryLater, every allocation after it too.
  explicit AllocationProbe(std::size_t failAt = 0, bool failEveryLater = false);
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // Allocation attempts seen so far, failed ones included.
  std::size_t Attempts() const;
  // Attempts that were made to fail.
  std::size_t Failures() const;
  // Blocks allocated under the probe and not yet released (on any thread).
  long Outstanding() const;
};

// Sweeps the allocations of an operation: runs `operation(failAt)` with the
// 1st, 2nd, ... allocation failing in turn, until a run makes no allocation
// fail (that last run gets failAt 0 semantics: nothing failed). The
// operation creates and destroys everything it allocates and checks the
// documented outcome itself; the sweep adds that nothing stays allocated
// after each run (reported through `leaked`). Returns the number of
// allocations swept.
template <typename Operation>
std::size_t SweepAllocationFailures(Operation operation, long* leaked) {
  *leaked = 0;
  for (std::size_t failAt = 1;; ++failAt) {
    std::size_t failures = 0;
    {
      AllocationProbe probe(failAt);
      operation(failAt);
      failures = probe.Failures();
      *leaked += probe.Outstanding();
    }
    if (failures == 0) return failAt - 1;
  }
}

}  // namespace kelvo_test

#endif  // KELVOBASELIB_TESTS_SUPPORT_ALLOCATIONCONTROL_H_
