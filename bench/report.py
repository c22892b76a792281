#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Turns the benchmark programs' JSON output into docs/benchmarks.md.

bench/report runs the programs and calls this with their output files. Every
ratio compares two benchmarks of the same run, on their medians over the
repetitions, so that the machine's speed and its load cancel out as far as
they can. A benchmark that did not run (no AVX2 on the processor, a family
without a benchmark yet) gives a row marked "not measured".

    report.py --results FILE.json... --machine FILE --markdown OUT.md
              --plot-data OUT.dat [--scaling-data OUT.dat]
"""

import argparse
import json
import sys

# ---------------------------------------------------------------------------
# What is compared.

TIME = "time"          # lower is better: the ratio is peer time / our time
THROUGHPUT = "bytes"   # higher is better: the ratio is our rate / peer rate
FRAMES = "frames"      # higher is better: frames per second, ours / peer's
# Lower is better: the median lateness of one run's timed waits (the
# benchmark's median_us counter). A run's mean would be one rare wake-up
# that a busy machine delays by milliseconds; the target is the median.
LATENESS = "lateness"


class Row:
    """One comparison: our benchmark against a peer's, with a target.

    The ratio is always our speed relative to the peer's: above 1 we are
    faster. `target` is the least ratio that meets the target (None: the row
    is reported without one) and `wording` says it as the target was set.
    """

    def __init__(self, family, what, ours, peer, peer_label, kind=TIME,
                 target=None, wording=""):
        self.family = family
        self.what = what
        self.ours = ours
        self.peer = peer
        self.peer_label = peer_label
        self.kind = kind
        self.target = target
        self.wording = wording


def within(factor):
    """'Our time within factor x the peer's', as a least speed ratio."""
    return 1.0 / factor


RECURSIVE = "BM_Std_LockUnlock<std::recursive_mutex>/real_time/threads:"
MUTEX = "BM_Std_LockUnlock<std::mutex>/real_time/threads:"

ROWS = [
    Row("Result", "construct + destroy, no description", "BM_Result_ConstructDestroy",
        "BM_StringStatus_ConstructDestroy", "status with an empty std::string",
        target=1.0, wording="no slower"),
    Row("Result", "construct + destroy, no description", "BM_Result_ConstructDestroy",
        "BM_ErrorCode_ConstructDestroy", "std::error_code", target=within(1.5),
        wording="within 1.5x"),
    Row("Result", "copy, no description", "BM_Result_Copy", "BM_StringStatus_Copy",
        "status with an empty std::string"),
    Row("Result", "copy, no description", "BM_Result_Copy", "BM_ErrorCode_Copy",
        "std::error_code", target=within(1.5), wording="within 1.5x"),
    Row("Result", "assign, no description", "BM_Result_Assign", "BM_ErrorCode_Assign",
        "std::error_code"),
    Row("Result", "returned as success by a call into a shared library",
        "BM_Result_ReturnedThroughSharedLibrary", "BM_ErrorCode_ReturnedThroughSharedLibrary",
        "std::error_code", target=within(1.5), wording="within 1.5x"),
    Row("Result", "format a description", "BM_Result_FormatDescription", "BM_Snprintf_1024",
        "snprintf into 1024 bytes", target=within(1.2), wording="within 1.2x"),
    Row("Result", "construct with a description", "BM_Result_ConstructFormatted",
        "BM_StringStatus_ConstructFormatted", "status with a std::string message"),
    Row("Gate", "Lock + Unlock, uncontended", "BM_Gate_LockUnlock/real_time/threads:1",
        RECURSIVE + "1", "std::recursive_mutex", target=within(1.1), wording="within 1.1x"),
    Row("Gate", "Lock + Unlock, uncontended", "BM_Gate_LockUnlock/real_time/threads:1",
        MUTEX + "1", "std::mutex", target=1.0, wording="no slower"),
    Row("Gate", "Lock + Unlock, 4 threads contending",
        "BM_Gate_LockUnlock/real_time/threads:4", RECURSIVE + "4", "std::recursive_mutex",
        target=1.0, wording="no slower"),
    Row("Gate", "Lock + Unlock, 4 threads contending",
        "BM_Gate_LockUnlock/real_time/threads:4", MUTEX + "4", "std::mutex"),
    Row("Gate", "Lock + Unlock, 4 threads contending, a busy loop per processor beside",
        "BM_Gate_LockUnlock/busy/real_time/threads:4",
        "BM_Std_LockUnlock<std::recursive_mutex>/busy/real_time/threads:4",
        "std::recursive_mutex", target=1.0, wording="no slower"),
    Row("Gate", "Lock + Unlock, 4 threads contending, a busy loop per processor beside",
        "BM_Gate_LockUnlock/busy/real_time/threads:4",
        "BM_Std_LockUnlock<std::mutex>/busy/real_time/threads:4", "std::mutex"),
    Row("Gate", "re-entry by the owner", "BM_Gate_Reentry", "BM_Std_RecursiveReentry",
        "std::recursive_mutex"),
    Row("LockScope", "hold a Gate for a scope", "BM_LockScope_OverGate",
        "BM_LockGuard_OverRecursiveMutex", "std::lock_guard over std::recursive_mutex"),
    Row("Shareable", "Lock + Unlock through ILockable*", "BM_Shareable_LockUnlock",
        "BM_Atomic_IncrementDecrement", "bare atomic increment + decrement",
        target=within(1.1), wording="within 1.1x"),
    Row("Shareable", "Lock + Unlock on the concrete class", "BM_Shareable_LockUnlockDirect",
        "BM_Atomic_IncrementDecrement", "bare atomic increment + decrement",
        target=within(1.05), wording="within 1.05x"),
    Row("Shareable", "Lock + Unlock through ILockable*", "BM_Shareable_LockUnlock",
        "BM_SharedPtr_CopyDrop", "std::shared_ptr copy + destruction", target=1.5,
        wording="at least 1.5x faster"),
]

for depth in (1, 100, 10000):
    ROWS.append(Row("ListVoidPtr", "PushBack + PopFront, %d held" % depth,
                    "BM_SteadyQueue<ListOps>/%d" % depth,
                    "BM_SteadyQueue<DequeOps>/%d" % depth, "std::deque<void*>",
                    target=1.0, wording="at least 1.0x the throughput"))
for depth in (1, 100, 10000):
    ROWS.append(Row("ListVoidPtr", "PushBack + PopFront as a caller writes it (Result tested, "
                    "plain function), %d held" % depth,
                    "BM_CheckedQueue<ListOps>/%d" % depth,
                    "BM_CheckedQueue<DequeOps>/%d" % depth, "std::deque<void*>",
                    target=1.0, wording="at least 1.0x the throughput"))
# The checked queue in other shapes a caller writes (bench_list.cpp).
for shape, what in (("kEscaped", "pushed and popped by a function not inlined"),
                    ("kSelfPushed", "its own address pushed into it"),
                    ("kCapacityEdge", "filled to its first capacity"),
                    ("kPoppedUsed", "every popped pointer used")):
    ROWS.append(Row("ListVoidPtr", "PushBack + PopFront, Result tested, %s" % what,
                    "BM_CallerShape<ListOps, Shape::%s>" % shape,
                    "BM_CallerShape<DequeOps, Shape::%s>" % shape, "std::deque<void*>",
                    target=1.0, wording="at least 1.0x the throughput"))
for count in (1000, 10000, 100000):
    ROWS.append(Row("ListVoidPtr", "fill with %d items" % count, "BM_Fill<ListOps>/%d" % count,
                    "BM_Fill<DequeOps>/%d" % count, "std::deque<void*>"))

# The dispatcher objects: round trips between two threads, and an
# uncontended signal and test.
PING_PONG = "BM_PingPong<%s>/real_time"
ROWS.append(Row("Event", "ping-pong round trip, automatic reset",
                PING_PONG % "AutoResetEventSignal", PING_PONG % "BinarySemaphoreSignal",
                "std::binary_semaphore", target=within(1.2), wording="within 1.2x"))
ROWS.append(Row("Semaphore", "ping-pong round trip", PING_PONG % "SemaphoreSignal",
                PING_PONG % "BinarySemaphoreSignal", "std::binary_semaphore",
                target=within(1.2), wording="within 1.2x"))
PINNED = "BM_PinnedPingPong<%s>/real_time"
for family, signal in (("Event", "AutoResetEventSignal"), ("Semaphore", "SemaphoreSignal")):
    ROWS.append(Row(family, "ping-pong round trip, two pinned threads", PINNED % signal,
                    PINNED % "BinarySemaphoreSignal", "std::binary_semaphore"))
ROWS.append(Row("Event", "ping-pong round trip, automatic reset",
                PING_PONG % "AutoResetEventSignal", PING_PONG % "CondVarSignal",
                "mutex + condition variable event"))
ROWS.append(Row("Event", "Set + Wait_ms(0), manual reset", "BM_ManualResetEvent_SetWaitNow",
                "BM_BinarySemaphore_ReleaseTryAcquire",
                "std::binary_semaphore release + try_acquire", target=within(2.0),
                wording="within 2x"))
ROWS.append(Row("Event", "Set + Wait_ms(0), automatic reset", "BM_AutoResetEvent_SetWaitNow",
                "BM_BinarySemaphore_ReleaseTryAcquire",
                "std::binary_semaphore release + try_acquire"))
ROWS.append(Row("Semaphore", "Release + Wait_ms(0)", "BM_Semaphore_ReleaseWaitNow",
                "BM_BinarySemaphore_ReleaseTryAcquire",
                "std::binary_semaphore release + try_acquire"))
# With a poll descriptor (Linux): every Set and take goes through the lock
# and makes the descriptor follow, one write and one read of an eventfd.
ROWS.append(Row("Event", "Set + Wait_ms(0), automatic reset, with a poll descriptor",
                "BM_AutoResetEvent_SetWaitNow_Polled", "BM_Eventfd_WriteRead",
                "an eventfd's write and read", target=within(1.5),
                wording="within 1.5x"))
ROWS.append(Row("Semaphore", "Release + Wait_ms(0), with a poll descriptor",
                "BM_Semaphore_ReleaseWaitNow_Polled", "BM_Eventfd_WriteRead",
                "an eventfd's write and read", target=within(1.5),
                wording="within 1.5x"))

# Beside a busy loop per processor (threads outnumber cores): ping-pong, and
# how late timed waits that run out return, against sem_clockwait on the
# monotonic clock.
UNDER_LOAD = "BM_PingPongUnderLoad<%s>/1/real_time"
ROWS.append(Row("Event", "ping-pong round trip, a busy loop per processor beside",
                UNDER_LOAD % "AutoResetEventSignal", UNDER_LOAD % "BinarySemaphoreSignal",
                "std::binary_semaphore", target=1.0, wording="no slower"))
ROWS.append(Row("Semaphore", "ping-pong round trip, a busy loop per processor beside",
                UNDER_LOAD % "SemaphoreSignal", UNDER_LOAD % "CountingSemaphoreSignal",
                "std::counting_semaphore", target=1.0, wording="no slower"))
# The wait for any of several automatic-reset events, one of them set by the
# partner, against poll() on as many eventfds and a mutex + condition variable
# multi-event; idle and beside a busy loop per processor.
for count in (2, 16):
    ours = "AnyOfEventsSignal<%d>" % count
    for name, beside in ((PING_PONG, "idle"), (UNDER_LOAD, "a busy loop per processor beside")):
        for peer, label in (("AnyOfEventfdsSignal<%d>", "poll() on eventfds"),
                            ("AnyOfCondVarEventsSignal<%d>", "mutex + condition variable events")):
            ROWS.append(Row("DispatcherObject",
                            "WaitForAny_ms of %d events, ping-pong round trip, %s" % (count, beside),
                            name % ours, name % (peer % count), label,
                            target=1.0, wording="no slower"))
LATENESS = "BM_TimedWaitLateness<%s>/%d/%d/iterations:20/manual_time"
for loops, beside in ((0, "idle"), (1, "a busy loop per processor"),
                      (3, "three busy loops per processor")):
    for ms in (1, 3, 10):
        for family, waiter in (("Event", "EventTimedWait"), ("Semaphore", "SemaphoreTimedWait")):
            ROWS.append(Row(family, "median lateness of Wait_ms(%d) that runs out, %s" % (ms, beside),
                            LATENESS % (waiter, ms, loops),
                            LATENESS % ("SemClockwaitTimedWait", ms, loops),
                            "sem_clockwait, CLOCK_MONOTONIC", kind=LATENESS,
                            target=within(1.5) if loops else None,
                            wording="within 1.5x" if loops else ""))


def size_label(size):
    if size >= 1 << 20 and size % (1 << 20) == 0:
        return "%d MiB" % (size >> 20)
    if size >= 1024 and size % 1024 == 0:
        return "%d KiB" % (size >> 10)
    return "%d B" % size


def copy_name(temperature, routine, size):
    return "Copy/%s/%s/%d/real_time" % (temperature, routine, size)


COPY_SIZES = [64, 256, 1024, 4096, 8128, 8192, 64 << 10, 1 << 20, 8 << 20, 32 << 20,
              128 << 20]
COPY_ROUTINES = ["Memory::Copy", "MemorySSE::Copy0", "memcpy", "AVX2Streaming",
                 "SSE2Streaming"]

for size in (32 << 20, 128 << 20):
    label = "%d MiB" % (size >> 20)
    ROWS.append(Row("Memory", "MemorySSE::Copy0, %s cold" % label,
                    copy_name("cold", "MemorySSE::Copy0", size),
                    copy_name("cold", "memcpy", size), "memcpy", kind=THROUGHPUT,
                    target=1.2, wording="at least 1.2x the throughput"))
    ROWS.append(Row("Memory", "MemorySSE::Copy0, %s cold" % label,
                    copy_name("cold", "MemorySSE::Copy0", size),
                    copy_name("cold", "AVX2Streaming", size),
                    "non-temporal AVX2 copy (write bandwidth)", kind=THROUGHPUT,
                    target=0.9, wording="within 10%"))
for size in (48, 4 << 10, 64 << 10, 1 << 20):
    label = size_label(size)
    ROWS.append(Row("Memory", "DefaultMaskAndCompare, %s" % label,
                    "MaskAndCompare/DefaultMaskAndCompare/%d" % size,
                    "MaskAndCompare/OneAccumulator/%d" % size, "one-accumulator 32-bit loop",
                    kind=THROUGHPUT, target=1.4 if size == 4 << 10 else None,
                    wording="at least 1.4x" if size == 4 << 10 else ""))
    ROWS.append(Row("Memory", "DefaultMaskAndCompare, %s" % label,
                    "MaskAndCompare/DefaultMaskAndCompare/%d" % size,
                    "MaskAndCompare/memcmp/%d" % size, "memcmp on equal data",
                    kind=THROUGHPUT))

for size in (64 << 10, 1 << 20):
    ROWS.append(Row("Memory", "DefaultMaskAndCompare, %s, regions misaligned" % size_label(size),
                    "MaskAndCompare/misaligned/DefaultMaskAndCompare/%d" % size,
                    "MaskAndCompare/misaligned/OneAccumulator/%d" % size,
                    "one-accumulator 32-bit loop", kind=THROUGHPUT))

# Small copies through the slot beside memcpy called through a function
# pointer: what is left of the gap to memcpy that any slot costs.
for temperature in ("warm", "cold"):
    for size in (64, 256, 1024, 4096, 8192):
        ROWS.append(Row("Memory", "Memory::Copy, %s %s" % (size_label(size), temperature),
                        copy_name(temperature, "Memory::Copy", size),
                        copy_name(temperature, "memcpyPointer", size),
                        "memcpy through a function pointer", kind=THROUGHPUT))

# The whole stream, the kelvo tool's pipeline beside the standard library's.
PIPELINE = "BM_Pipeline_%s/frames:%d/size:%d/producers:%d/consumers:%d/manual_time"
for frames, size, threads in ((100000, 4096, 1), (100000, 4096, 4), (4000, 1 << 20, 2)):
    ROWS.append(Row("Pipeline", "%s frames, %d+%d threads" % (size_label(size), threads,
                                                               threads),
                    PIPELINE % ("Kelvo", frames, size, threads, threads),
                    PIPELINE % ("Std", frames, size, threads, threads),
                    "std::mutex + std::deque + std::counting_semaphore, memcpy, memcmp",
                    kind=FRAMES, target=1.0, wording="at least as many frames per second"))

# The stream as a program of the kit writes it (public headers only, one
# Memory::InstallFastest(frame size) at its start) beside the standard
# library's. At 1 MiB the masked check reads three regions where memcmp
# reads two: within 5%.
for frames, size, threads in ((100000, 4096, 1), (100000, 4096, 4), (4000, 1 << 20, 2)):
    small = size == 4096
    ROWS.append(Row("Pipeline", "as a kit program writes it, %s frames, %d+%d threads" %
                    (size_label(size), threads, threads),
                    PIPELINE % ("Kit", frames, size, threads, threads),
                    PIPELINE % ("Std", frames, size, threads, threads),
                    "std::mutex + std::deque + std::counting_semaphore, memcpy, memcmp",
                    kind=FRAMES, target=1.0 if small else 0.95,
                    wording="at least as many frames per second" if small else "within 5%"))

# ---------------------------------------------------------------------------
# Against the bounds: the best a user could write for the same work on this
# machine, measured in the same run. A row's fraction is our speed over the
# bound's (the fastest of its benchmarks when it names several). A Row whose
# peer is the list of the bound's benchmarks.
BoundRow = Row
BOUND_ROWS = []
for size in (1 << 20, 8 << 20, 32 << 20, 128 << 20):
    BOUND_ROWS.append(BoundRow(
        "Memory", "MemorySSE::Copy0, %s cold" % size_label(size),
        copy_name("cold", "MemorySSE::Copy0", size),
        [copy_name("cold", "AVX2Streaming", size), copy_name("cold", "SSE2Streaming", size)],
        "the faster non-temporal copy written in bench/ (32-byte AVX2 or 16-byte SSE2 stores)",
        kind=THROUGHPUT, target=0.9, wording="at least 0.90 of it"))
MASK_ROUTINES = ["MaskAndCompareSse2", "MaskAndCompareAvx2", "MaskAndCompareAvx512"]
for temperature in ("warm", "cold"):
    for size in (48, 4 << 10, 64 << 10, 1 << 20, 8 << 20):
        if temperature == "cold" and size < 4 << 10:
            continue
        prefix = "MaskAndCompare/" if temperature == "warm" else "MaskAndCompare/cold/"
        suffix = "" if temperature == "warm" else "/real_time"
        BOUND_ROWS.append(BoundRow(
            "Memory", "DefaultMaskAndCompare (general registers), %s %s" %
            (size_label(size), temperature),
            "%sDefaultMaskAndCompare/%d%s" % (prefix, size, suffix),
            ["%s%s/%d%s" % (prefix, name, size, suffix) for name in MASK_ROUTINES],
            "the fastest SIMD mask-and-compare of the table", kind=THROUGHPUT))
BOUND_ROWS.append(BoundRow(
    "Pipeline", "4 KiB frames, 1+1 threads",
    PIPELINE % ("Kelvo", 100000, 4096, 1, 1), [PIPELINE % ("Bound", 100000, 4096, 1, 1)],
    "the same copy and check over a spinning single-producer ring", kind=FRAMES,
    target=0.6, wording="at least 0.60 of it"))
BOUND_ROWS.append(BoundRow(
    "Pipeline", "1 MiB frames, 2+2 threads",
    PIPELINE % ("Kelvo", 4000, 1 << 20, 2, 2), [PIPELINE % ("Bound", 4000, 1 << 20, 2, 2)],
    "the same copies and checks over spinning single-producer rings", kind=FRAMES,
    target=0.8, wording="at least 0.80 of it"))
# The hand-offs against a raw futex word written in bench/ (Signals.h): its
# spin-then-sleep ping-pong, and its signal and take on one thread.
RAW_FUTEX = "a raw futex word: spin, then sleep; a signal wakes a sleeper only"
for family, signal in (("Event", "AutoResetEventSignal"), ("Semaphore", "SemaphoreSignal")):
    BOUND_ROWS.append(BoundRow(
        family, "ping-pong round trip, two pinned threads", PINNED % signal,
        [PINNED % "RawFutexSignal"], RAW_FUTEX, target=within(1.2),
        wording="within 1.2x of it"))
    BOUND_ROWS.append(BoundRow(
        family, "ping-pong round trip, threads not pinned", PING_PONG % signal,
        [PING_PONG % "RawFutexSignal"], RAW_FUTEX))
for family, what, ours in (
        ("Event", "Set + Wait_ms(0), automatic reset", "BM_AutoResetEvent_SetWaitNow"),
        ("Event", "Set + Wait_ms(0), manual reset", "BM_ManualResetEvent_SetWaitNow"),
        ("Semaphore", "Release + Wait_ms(0)", "BM_Semaphore_ReleaseWaitNow")):
    BOUND_ROWS.append(BoundRow(
        family, what, ours, ["BM_RawFutex_SignalTake"],
        "a raw futex word: signal, then take with one compare-and-swap",
        target=within(1.1), wording="within 1.1x of it"))
for depth in (1, 100, 10000):
    BOUND_ROWS.append(BoundRow(
        "ListVoidPtr", "PushBack + PopFront, Result tested, %d held" % depth,
        "BM_CheckedQueue<ListOps>/%d" % depth, ["BM_CheckedQueue<RingOps>/%d" % depth],
        "a power-of-two pointer ring written in bench/"))

# The slots after Memory::InstallFastest(size) against the fastest routine
# of the table measured at that size in the same run: the choice is right
# when the slot is within 5% of it. The no-FPU mask-and-compare slot is
# judged among the FPU-free routines (the default); the library has no
# FPU-free copy, so CopyNoFpu keeps its routine and has no row.
INSTALLED_SIZES = [4 << 10, 64 << 10, 1 << 20, 8 << 20]
COPY_TABLE = ["DefaultCopy", "MemorySSE::Copy0"]
MASK_TABLE = ["DefaultMaskAndCompare"] + MASK_ROUTINES
FASTEST_ROWS = []
for temperature in ("warm", "cold"):
    for size in INSTALLED_SIZES:
        label = "%s %s" % (size_label(size), temperature)
        FASTEST_ROWS.append(BoundRow(
            "Memory", "Memory::Copy after InstallFastest, %s" % label,
            copy_name(temperature, "InstalledFastest", size),
            [copy_name(temperature, name, size) for name in COPY_TABLE],
            "the fastest copy of the table", kind=THROUGHPUT, target=0.95,
            wording="at least 0.95 of it"))
        prefix = "MaskAndCompare/" if temperature == "warm" else "MaskAndCompare/cold/"
        suffix = "" if temperature == "warm" else "/real_time"
        for slot, peers, peer_label in (
                ("InstalledFastest", MASK_TABLE, "the fastest mask-and-compare of the table"),
                ("InstalledFastestNoFpu", ["DefaultMaskAndCompare"],
                 "the fastest FPU-free mask-and-compare of the table")):
            FASTEST_ROWS.append(BoundRow(
                "Memory", "Memory::MaskAndCompare%s after InstallFastest, %s" %
                ("NoFpu" if slot.endswith("NoFpu") else "", label),
                "%s%s/%d%s" % (prefix, slot, size, suffix),
                ["%s%s/%d%s" % (prefix, name, size, suffix) for name in peers],
                peer_label, kind=THROUGHPUT, target=0.95, wording="at least 0.95 of it"))

# Memory::Copy as installed is to be no slower than 0.97x memcpy at any size:
# one row with the lowest ratio over every size, warm and cold.
SLOT_FLOOR = 0.97

# ---------------------------------------------------------------------------
# Reading the results.


def load_results(paths):
    """Reads the benchmark programs' output once. Returns {run name:
    benchmark entry} of the medians over the repetitions (a run without
    repetitions counts as its own median), the first context, and the
    sorted names of the timed-wait runs of which some wait returned before
    its timeout (a non-zero `early` counter in a repetition's own entry or
    in the mean over repetitions)."""
    medians = {}
    singles = {}
    early = set()
    context = None
    for path in paths:
        with open(path) as stream:
            document = json.load(stream)
        context = context or document.get("context")
        for entry in document.get("benchmarks", []):
            if entry.get("error_occurred"):
                continue
            name = entry.get("run_name", entry["name"])
            if entry.get("early", 0) > 0 and entry.get("aggregate_name") in (None, "mean"):
                early.add(name)
            if entry.get("run_type") == "aggregate":
                if entry.get("aggregate_name") == "median":
                    medians[name] = entry
            else:
                singles.setdefault(name, entry)
    for name, entry in singles.items():
        medians.setdefault(name, entry)
    return medians, context, sorted(early)


NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def nanoseconds(entry):
    return entry["real_time"] * NS_PER_UNIT[entry.get("time_unit", "ns")]


def value(entry, kind):
    if kind == TIME:
        return nanoseconds(entry)
    if kind == LATENESS:
        return entry.get("median_us", 0.0) * 1e3
    if kind == FRAMES:
        return entry.get("frames_per_second")
    return entry.get("bytes_per_second")


def ratio(ours, peer, kind):
    if kind in (TIME, LATENESS):
        return peer / ours
    return ours / peer


def show_value(number, kind):
    if kind in (TIME, LATENESS):
        if number >= 1e6:
            return "%.2f ms" % (number / 1e6)
        if number >= 1e3:
            return "%.2f us" % (number / 1e3)
        return "%.2f ns" % number
    if kind == FRAMES:
        return "%.0f frames/s" % number
    return "%.2f GB/s" % (number / 1e9)


def show_ratio(measured):
    return ("%.2fx" if measured >= 0.1 else "%.4fx") % measured


def verdict(measured, target):
    if target is None:
        return ""
    return "met" if measured >= target else "**missed**"


def lowest_row(family, what, peer_label, kind, cases, target, wording):
    """One row for the case, of `cases` (label, ours, peer), where ours does
    worst against the peer, named in parentheses after `what`."""
    shown_target = "%.2f (%s)" % (target, wording)
    worst = None
    for label, ours, peer in cases:
        if ours is None or peer is None:
            continue
        measured = ratio(value(ours, kind), value(peer, kind), kind)
        if worst is None or measured < worst[0]:
            worst = (measured, label, ours, peer)
    if worst is None:
        return "| %s | %s | %s | not measured | | | %s | |" % (family, what, peer_label,
                                                              shown_target)
    measured, label, ours, peer = worst
    return "| %s | %s (%s) | %s | %s | %s | %s | %s | %s |" % (
        family, what, label, peer_label, show_value(value(ours, kind), kind),
        show_value(value(peer, kind), kind), show_ratio(measured), shown_target,
        verdict(measured, target))


def comparison_rows(medians):
    lines = []
    for row in ROWS:
        ours = medians.get(row.ours)
        peer = medians.get(row.peer)
        target = ("%.2f (%s)" % (row.target, row.wording)) if row.target is not None else ""
        if ours is None or peer is None:
            lines.append("| %s | %s | %s | not measured | | | %s | |" %
                         (row.family, row.what, row.peer_label, target))
            continue
        ours_value = value(ours, row.kind)
        peer_value = value(peer, row.kind)
        measured = ratio(ours_value, peer_value, row.kind)
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %s |" %
                     (row.family, row.what, row.peer_label, show_value(ours_value, row.kind),
                      show_value(peer_value, row.kind), show_ratio(measured), target,
                      verdict(measured, row.target)))
    # The installed copy against memcpy at its worst size.
    lines.append(lowest_row(
        "Memory", "Memory::Copy as installed, lowest over all sizes", "memcpy", THROUGHPUT,
        [("%s, %s" % (size_label(size), temperature),
          medians.get(copy_name(temperature, "Memory::Copy", size)),
          medians.get(copy_name(temperature, "memcpy", size)))
         for temperature in ("warm", "cold") for size in COPY_SIZES],
        SLOT_FLOOR, "never below, at any size"))
    # The Event's ping-pong against std::binary_semaphore at the thread count
    # where it does worst, from one thread to four times the processors.
    lines.append(lowest_row(
        "Event", "ping-pong over pairs of threads, lowest over 1 to 4x the processors",
        "std::binary_semaphore", TIME,
        [("%d threads" % threads, medians.get(scaling_name(SCALING_EVENT, threads)),
          medians.get(scaling_name(SCALING_BINARY_SEMAPHORE, threads)))
         for threads in scaling_threads(medians)],
        1.0, "no slower, at any thread count"))
    return lines


def bound_rows(medians, rows=None, labelled=False):
    """The rows of `rows` (BOUND_ROWS by default) against the fastest of
    their bounds; with `labelled`, a row whose benchmark carries a label (the
    routine a slot was given) names it after the measurement."""
    lines = []
    for row in BOUND_ROWS if rows is None else rows:
        ours = medians.get(row.ours)
        bounds = [medians[name] for name in row.peer if name in medians]
        target = ("%.2f (%s)" % (row.target, row.wording)) if row.target is not None else ""
        if ours is None or not bounds:
            lines.append("| %s | %s | %s | not measured | | | %s | |" %
                         (row.family, row.what, row.peer_label, target))
            continue
        ours_value = value(ours, row.kind)
        best = max(bounds, key=lambda entry: ratio(value(entry, row.kind), ours_value,
                                                   row.kind))
        bound_value = value(best, row.kind)
        measured = ratio(ours_value, bound_value, row.kind)
        what = row.what + (" (%s)" % ours["label"] if labelled and ours.get("label") else "")
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %s |" %
                     (row.family, what, row.peer_label, show_value(ours_value, row.kind),
                      show_value(bound_value, row.kind), show_ratio(measured), target,
                      verdict(measured, row.target)))
    return lines


def copy_table(medians):
    lines = []
    for temperature in ("warm", "cold"):
        header = "| size | " + " | ".join(COPY_ROUTINES) + " | Memory::Copy / memcpy |"
        lines.append("")
        lines.append("%s (%s):" % ("Warm: the same buffers every time" if temperature == "warm"
                                   else "Cold: buffers rotated through four times the "
                                   "last-level cache", "GB/s"))
        lines.append("")
        lines.append(header)
        lines.append("|" + "---|" * (len(COPY_ROUTINES) + 2))
        for size in COPY_SIZES:
            cells = []
            for routine in COPY_ROUTINES:
                entry = medians.get(copy_name(temperature, routine, size))
                cells.append("%.2f" % (entry["bytes_per_second"] / 1e9) if entry else "-")
            slot = medians.get(copy_name(temperature, "Memory::Copy", size))
            peer = medians.get(copy_name(temperature, "memcpy", size))
            share = (show_ratio(slot["bytes_per_second"] / peer["bytes_per_second"])
                     if slot and peer else "-")
            lines.append("| %s | %s | %s |" % (size_label(size), " | ".join(cells), share))
    return lines


def plot_data(medians, path):
    """Columns: size, then GB/s of memcpy, MemorySSE::Copy0 and Memory::Copy,
    warm and then cold; '?' where a value is missing."""
    with open(path, "w") as out:
        out.write("# size memcpy-warm copy0-warm slot-warm memcpy-cold copy0-cold slot-cold\n")
        for size in COPY_SIZES:
            cells = [str(size)]
            for temperature in ("warm", "cold"):
                for routine in ("memcpy", "MemorySSE::Copy0", "Memory::Copy"):
                    entry = medians.get(copy_name(temperature, routine, size))
                    cells.append("%.4f" % (entry["bytes_per_second"] / 1e9) if entry else "?")
            out.write(" ".join(cells) + "\n")


# How the Gate and the automatic-reset Event scale with threads
# (bench_scaling.cpp): the series of the table and of the plot, in column
# order.
SCALING_EVENT = "BM_Scaling_PingPong<AutoResetEventSignal>"
SCALING_BINARY_SEMAPHORE = "BM_Scaling_PingPong<BinarySemaphoreSignal>"
SCALING_SERIES = [
    ("Gate", "BM_Scaling_Lock<Gate>"),
    ("std::recursive_mutex", "BM_Scaling_Lock<std::recursive_mutex>"),
    ("std::mutex", "BM_Scaling_Lock<std::mutex>"),
    ("Event (automatic reset)", SCALING_EVENT),
    ("std::binary_semaphore", SCALING_BINARY_SEMAPHORE),
    ("mutex + condition variable event", "BM_Scaling_PingPong<CondVarSignal>"),
]


def scaling_name(series, threads):
    return "%s/real_time/threads:%d" % (series, threads)


def scaling_threads(medians):
    counts = set()
    for name in medians:
        for _, series in SCALING_SERIES:
            prefix = series + "/real_time/threads:"
            if name.startswith(prefix):
                counts.add(int(name[len(prefix):]))
    return sorted(counts)


def scaling_table(medians):
    counts = scaling_threads(medians)
    if not counts:
        return ["", "Not measured."]
    lines = [
        "",
        "| threads | " + " | ".join(label for label, _ in SCALING_SERIES) + " |",
        "|" + "---|" * (len(SCALING_SERIES) + 1),
    ]
    for threads in counts:
        cells = []
        for _, series in SCALING_SERIES:
            entry = medians.get(scaling_name(series, threads))
            cells.append(show_value(nanoseconds(entry), TIME) if entry else "-")
        lines.append("| %d | %s |" % (threads, " | ".join(cells)))
    return lines


def scaling_plot_data(medians, path):
    """Columns: threads, then ns per operation of each series in
    SCALING_SERIES order; '?' where a value is missing."""
    with open(path, "w") as out:
        out.write("# threads " + " ".join(series for _, series in SCALING_SERIES) + "\n")
        for threads in scaling_threads(medians):
            cells = [str(threads)]
            for _, series in SCALING_SERIES:
                entry = medians.get(scaling_name(series, threads))
                cells.append("%.4f" % nanoseconds(entry) if entry else "?")
            out.write(" ".join(cells) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", nargs="+", required=True)
    parser.add_argument("--machine", required=True)
    parser.add_argument("--markdown", required=True)
    parser.add_argument("--plot-data", required=True)
    parser.add_argument("--plot", default="benchmark-copy.png")
    parser.add_argument("--scaling-data")
    parser.add_argument("--scaling-plot", default="benchmark-scaling.png")
    arguments = parser.parse_args()

    medians, context, early = load_results(arguments.results)
    if not medians:
        sys.exit("report.py: no benchmark results in " + " ".join(arguments.results))
    with open(arguments.machine) as stream:
        machine = [line.rstrip("\n") for line in stream if line.strip()]
    repetitions = max((entry.get("repetitions", 1) for entry in medians.values()), default=1)

    lines = [
        "# Benchmarks",
        "",
        "Generated by `bench/report` from one run of `kelvo_bench` and",
        "`kelvo_internal_bench` (Google Benchmark, Release build). Each figure is the",
        "median of %d repetitions, interleaved in random order with those of every" %
        repetitions,
        "other benchmark; each ratio compares two benchmarks of the same run.",
        "The ratio is the library's speed relative to the peer's: above 1.00x the",
        "library is faster (for times, the peer's time over ours; for copies and",
        "compares, our bytes per second over the peer's). A target is the least",
        "ratio that meets it. A lateness is the median over one run's 20 timed",
        "waits (a run's mean would be its rarest late wake-up); %s" %
        ("no wait of any run returned early." if not early else
         "waits returned early in: " + ", ".join(early) + "."),
        "Shared machines are noisy: compare ratios, not the absolute figures, and",
        "rerun before drawing conclusions from a single row.",
        "",
        "## Machine",
        "",
    ]
    lines += ["- " + line for line in machine]
    if context:
        caches = ", ".join("L%d %s %d KiB" % (cache["level"], cache["type"].lower(),
                                            cache["size"] // 1024)
                           for cache in context.get("caches", []))
        lines.append("- benchmark library: %d CPUs at %d MHz; %s; CPU scaling %s" %
                     (context.get("num_cpus", 0), int(context.get("mhz_per_cpu", 0)), caches,
                      "enabled" if context.get("cpu_scaling_enabled") else "disabled"))
    lines += [
        "",
        "## Ratios against the peers",
        "",
        "| family | measurement | peer | ours | peer's | ratio | target | |",
        "|---|---|---|---|---|---|---|---|",
    ]
    lines += comparison_rows(medians)
    lines += [
        "",
        "## Fractions of the bounds",
        "",
        "Beside the peers, the best routine a user could write for the same work,",
        "written in `bench/` and measured in the same run: ours as a fraction of it",
        "(above 1.00 ours is faster). Where a row names several bounds, the fastest",
        "counts.",
        "",
        "| family | measurement | bound | ours | bound's | fraction | target | |",
        "|---|---|---|---|---|---|---|---|",
    ]
    lines += bound_rows(medians)
    lines += [
        "",
        "## The routines InstallFastest chose",
        "",
        "Each slot after `Memory::InstallFastest(size)`, called by the benchmark",
        "before it measures, beside every routine of the library's table at that",
        "size in the same run (the slot's routine in parentheses): a fraction of",
        "0.95 or more says the choice was right.",
        "",
        "| family | measurement | bound | ours | bound's | fraction | target | |",
        "|---|---|---|---|---|---|---|---|",
    ]
    lines += bound_rows(medians, FASTEST_ROWS, labelled=True)
    lines += [
        "",
        "## Copy throughput by size",
        "",
        "`Memory::Copy` as the load-time registration left it, the streaming copy",
        "`MemorySSE::Copy0`, `memcpy`, and two non-temporal copies written in `bench/`",
        "as its bounds, with 32-byte AVX2 and with 16-byte SSE2 stores (\"-\" where the",
        "processor has none).",
    ]
    lines += copy_table(medians)
    lines += [
        "",
        "![Copy throughput by size](%s)" % arguments.plot,
    ]
    lines += [
        "",
        "## Scaling with threads",
        "",
        "From one thread to four times as many threads as processors (counts made",
        "even). Left, every thread takes one shared lock around a tiny critical",
        "section: the run's wall time over the Lock + Unlock pairs of all threads.",
        "Right, threads 2k and 2k+1 hand a signal back and forth over a pair of",
        "one-shot signals of their own (a thread alone signals itself): the wall",
        "time over all hand-offs. Lower is better.",
    ]
    lines += scaling_table(medians)
    lines += [
        "",
        "![Gate and Event scaling with threads](%s)" % arguments.scaling_plot,
        "",
    ]
    with open(arguments.markdown, "w") as out:
        out.write("\n".join(lines))
    plot_data(medians, arguments.plot_data)
    if arguments.scaling_data:
        scaling_plot_data(medians, arguments.scaling_data)


if __name__ == "__main__":
    main()
