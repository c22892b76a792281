// SPDX-License-Identifier: Apache-2.0
// WaitSpin.h: how long the waits of KernelObjects.cpp spin before they
// sleep, and nothing else. The protocol there asks four questions of this
// file only: how long to spin now (PlanSpin), how that spin ended (EndSpin),
// a grant was made (NoteWaker, WokeSleeper) and this thread woke after a
// sleep (WokeAfterSleep). Whatever is decided here, the protocol stays
// correct: its model lets every spin be spent at any time. So a change of
// these figures changes this file alone, and never the model.
//
// Included by KernelObjects.cpp alone (and its white-box tests), so that
// everything here is inlined into the waits as before. The decisions take
// the thread's history as an argument and read no clock: the tests drive
// them as the waits do, without threads.

#ifndef KELVOBASELIB_SRC_PLATFORM_LINUX_WAITSPIN_H_
#define KELVOBASELIB_SRC_PLATFORM_LINUX_WAITSPIN_H_

#include <sched.h>

#include <cstdint>
#include <limits>

namespace KelvoBaseLib {
namespace platform_internal {
// How long a queued waiter spins before it sleeps: longer than most round
// trips between two threads on different processors take, and far less
// than a sleep and a wake-up cost. Measured in ping-pong, 4 us sent enough
// round trips to sleep to double their mean time, idle and beside busy
// loops; 8 and 16 us did equally well. The clock is read every
// kPausesPerClockRead pauses (a pause is 10 to 150 cycles, by processor):
// most hand-offs between two running threads arrive before the first read.
constexpr std::int64_t kSpinNs = 8000;
constexpr int kPausesPerClockRead = 16;

// How long the first blocking wait of a thread spins after that thread woke a
// sleeping waiter: longer than a wake-up takes, so that two threads that
// signal each other and both went to sleep (one slow answer is enough) find
// back to spinning at the next round trip, instead of paying a wake-up for
// every hand-off from then on. A sleeping thread's processor may have
// halted; waking it took 4 to 55 us on a virtual machine, 340 ns when it had
// just gone to sleep.
// A long spin that is spent says that answers are slow here (busy loops,
// more threads than processors, a waiter that sleeps by design), where the
// spin only takes a processor from other threads: the thread then makes its
// next kWakeUpsWithoutLongSpin wake-ups without one.
constexpr std::int64_t kLongSpinNs = 64000;
constexpr std::uint32_t kWakeUpsWithoutLongSpin = 32;

// On a busy machine (threads outnumber processors) a spinning thread holds
// the processor that the thread it just woke could run on: the scheduler
// puts a woken thread on its waker's processor when it finds no idle one
// (beside a busy loop per processor, 7811 of 7814 wake-ups; in a pipeline of
// 4+4 threads on 15 processors, 0 of 22849). A thread whose last wake-up
// came that way, and whose last kSpentBeforeShortSpin spins in a row were
// spent, spins only kShortSpinNs, except every kShortSpinProbe-th wait,
// which spins in full to find out whether answers come back sooner; a spin
// that ends its wait within kSpinNs restores the full spin. Beside a busy
// loop per processor a ping-pong round trip took 46-62 us with the short
// spin against 103-107 us with the full one. Where processors are idle, a
// short spin only turns hand-offs into wake-ups (a pipeline of 4+4 threads
// on 15 processors fell to 0.6 of its frames per second), hence the first
// condition.
constexpr std::int64_t kShortSpinNs = 500;
constexpr std::uint32_t kSpentBeforeShortSpin = 4;
constexpr std::uint32_t kShortSpinProbe = 8;

// Pauses before a thread sleeps on an object's word: a locker on the held
// lock (its holders keep it for a few dozen instructions) and a signaller
// waiting for announced threads to queue (they hold the lock as briefly).
constexpr int kWordSpins = 64;

// What the spins of one thread have taught it, kept per thread by the
// waits and read only by the decisions below.
struct SpinHistory {
  // It woke a sleeping waiter since its last blocking wait began to spin.
  bool wokeSleeper = false;
  // Wake-ups still to come without a long spin after them.
  std::uint32_t wakeUpsWithoutLongSpin = 0;
  // Its last ordinary spins in a row that were spent.
  std::uint32_t spentInARow = 0;
  // Its last wake-up from a sleep put it on its waker's processor.
  bool wokenOnWakersProcessor = false;
};

// One spin, as planned before it begins.
struct SpinPlan {
  std::int64_t ns;            // how long to spin at the most
  bool isLong;                // the long spin after a wake-up
  std::uint32_t spentInARow;  // the history's count when it began
};

// How a spin ended: its condition held, its deadline passed, or it ran the
// length it was given.
enum class SpinEnd { kDone, kDeadline, kSpent };

// How long a blocking wait spins now. Takes the history's wake-up: the
// next wait after a wake-up spins long, unless long spins rest.
inline SpinPlan PlanSpin(SpinHistory& history) {
  SpinPlan plan{kSpinNs, false, history.spentInARow};
  if (history.wokeSleeper) {
    history.wokeSleeper = false;
    if (history.wakeUpsWithoutLongSpin == 0) {
      plan.ns = kLongSpinNs;
      plan.isLong = true;
      return plan;
    }
    --history.wakeUpsWithoutLongSpin;
  }
  if (history.wokenOnWakersProcessor &&
      plan.spentInARow >= kSpentBeforeShortSpin &&
      plan.spentInARow % kShortSpinProbe != 0) {
    plan.ns = kShortSpinNs;
  }
  return plan;
}

// A spin planned as `plan` ended as `end`, having run `spunNs` by its last
// look at the clock (0 before the first). A spin that ended its wait
// within kSpinNs restores the full spin; one that ran its length counts as
// spent, or, if it was long, rests long spins. A deadline teaches nothing.
inline void EndSpin(SpinHistory& history, const SpinPlan& plan, SpinEnd end,
                    std::int64_t spunNs) {
  switch (end) {
    case SpinEnd::kDone:
      if (plan.spentInARow != 0 && spunNs < kSpinNs) history.spentInARow = 0;
      return;
    case SpinEnd::kDeadline:
      return;
    case SpinEnd::kSpent:
      if (plan.isLong) {
        history.wakeUpsWithoutLongSpin = kWakeUpsWithoutLongSpin;
      } else if (plan.spentInARow !=
                 std::numeric_limits<std::uint32_t>::max()) {
        history.spentInARow = plan.spentInARow + 1;
      }
      return;
  }
}

// The granter's note in the Waiter it grants, written before kGranted.
struct WakerNote {
  int processor;
};

// A grant is about to be made: notes the granter's processor.
inline void NoteWaker(WakerNote& note) { note.processor = sched_getcpu(); }

// The grant just made woke a sleeping waiter.
inline void WokeSleeper(SpinHistory& history) { history.wokeSleeper = true; }

// Whether the calling thread runs on the processor of the waker that wrote
// `note` (after its grant has been seen).
inline bool OnWakersProcessor(const WakerNote& note) {
  const int here = sched_getcpu();
  return here >= 0 && here == note.processor;
}

// The calling thread woke after a sleep, `onWakersProcessor` or not.
inline void WokeAfterSleep(SpinHistory& history, bool onWakersProcessor) {
  history.wokenOnWakersProcessor = onWakersProcessor;
}

}  // namespace platform_internal
}  // namespace KelvoBaseLib

#endif  // KELVOBASELIB_SRC_PLATFORM_LINUX_WAITSPIN_H_
