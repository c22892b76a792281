/* SPDX-License-Identifier: Apache-2.0 */
/*
 * A model of the wait protocol of src/platform/linux/KernelObjects.cpp, for
 * Spin. Every step names the function of KernelObjects.cpp it stands for and
 * the step (W1..W6, W4', S1..S5) or invariant (I1..I10) of the protocol
 * comment at the top of that file. A change of the protocol changes this
 * model too.
 *
 * Run: check_model.sh beside this file (the model stage runs it), or by hand
 *   spin -a -DCONFIG=3 WaitProtocol.pml && gcc -DSAFETY -DCOLLAPSE \
 *     -o pan pan.c && ./pan -E -m20000
 * and for a counterexample `spin -t -p -DCONFIG=3 WaitProtocol.pml`. CONFIG
 * picks the threads' programs (see the end of this file); -DFAULT_<name>
 * plants one of the faults listed below, which Spin must find.
 *
 * What is modelled:
 *   - a record: the low half of the state word as flag bits (kLocked,
 *     kLockSleepers, kQueued, kSignalled, kAnnounceSleepers, kSpinner,
 *     kReserved, kPollable) and the announced count, the semaphore count
 *     and maximum, the FIFO queue;
 *   - the poll descriptor (the eventfd) as its readiness `rdy` (its counter
 *     above 0): GetPollDescriptor (MakePollable) creates it under the lock,
 *     readable when the object is available, and sets kPollable in its
 *     unlock, once, never cleared. From then on every unlock of a lock
 *     holder first makes the descriptor say whether the word it stores is
 *     available (Unlock, SyncReady), and the lock-free paths that change the
 *     availability are off: Signal's CAS, the take of an automatic-reset
 *     event or a semaphore without the lock (TakeWithoutLock, in FirstLook
 *     and Test: such a look takes the lock and takes under it), and Reset's
 *     lock-free clear (it clears kSignalled under the lock instead). A
 *     manual-reset event's lock-free take changes nothing and stays;
 *   - the spinner (W1, W4'): a single wait whose first look finds the object
 *     not available, the lock free, nothing queued, no spinner and nobody
 *     announced sets kSpinner in that CAS; it then takes a reserved signal
 *     (SpinOnWord's fetch_and), or at its deadline or once its spin is spent
 *     locks and decides there (a reserved signal, else TIMEOUT, or Enter and
 *     queue, then AwaitGrant as any queued waiter). Signal's CAS, and
 *     SignalThroughLock and ReleaseAll in their unlock, reserve for a
 *     spinner without kReserved (S1, S2); Reset leaves kReserved (S3);
 *   - a wait: the Waiter (`state`, `claim`, `count`) and one WaitNode per
 *     object, its place in that object's queue (Queued() looks it up);
 *   - futexes: a FutexWait compares the word and sleeps in one step; a
 *     FutexWake wakes one (any) or all sleepers of an address. There are no
 *     spurious wake-ups (the code loops on every return anyway), so a
 *     forgotten wake-up shows as a thread that never runs again;
 *   - spinning is every interleaving in which the thread looks again, and
 *     its spin may be spent at any time; deadlines are nondeterministic
 *     choices, open at any time. A timed wait's sleep in AwaitGrant is left
 *     out: a wake-up lost there only makes the wait late, which a search
 *     for errors cannot tell from a deadline (the lateness tests and
 *     benchmarks watch it); an infinite wait, and every wait once its
 *     timeout has lost to a grant, sleeps.
 * Every step is one atomic instruction of the code (a load, a
 * compare-and-swap that succeeds, a fetch_or), or a run of the lock holder's
 * own work that touches only data guarded by the lock or words that no other
 * thread reads at that time, ending in such an instruction: those runs
 * commute with every other thread's steps, so joining them loses no
 * behaviour. A holder that decides on the spinner from the word its Lock
 * returned does so here too (`sw`), and the model asserts that the word
 * still says the same in the unlock (I10), which is what makes joining
 * sound. Unlock's write or drain of the descriptor is joined to its
 * unlocking CAS the same way: only a lock holder writes it, and readiness
 * is checked only with the lock free (a poller woken before the CAS finds
 * the lock held and waits for it). The spinner's load that sees kReserved
 * and its fetch_and are one step: only the spinner clears kReserved (I9),
 * so nothing between them sees another word. Memory is sequentially
 * consistent: the orderings (O1..O4) are not checked here but by TSan and
 * the stress tests.
 *
 * Checked (an assertion, a never claim, or the end state):
 *   - no lost signal: a Set or Release that returns success has exactly one
 *     effect (a waiter claimed, the spinner reserved for, or the word
 *     signalled); a waiter that returns success was satisfied by exactly one
 *     object, one that times out by none (so a reserved signal is taken
 *     exactly once, by its spinner); a semaphore's count plus the waits it
 *     satisfied equals its initial count plus its successful releases;
 *   - no signal to a later wait, no thread left blocked while its object is
 *     signalled: a thread is waiting on an object from its first look that
 *     found nothing; while a wait is waiting and undecided (an unreserved
 *     spinner too; a reserved one is decided) the object is not available
 *     (ltl `waiting`, I2); so no Set or Release passes it over for the
 *     word, from which a later wait could take it;
 *   - kSpinner is set exactly while a thread spins on the object, kReserved
 *     only beside it once its wait is decided (ltl `waiting`, I9), and a
 *     lock holder's view of the spinner holds until its unlock (I10);
 *   - counts never above the maximum (ltl `waiting` and Signal);
 *   - readiness: with the lock free, a pollable object's descriptor is
 *     readable exactly while the object is available, and without kPollable
 *     there is none (ltl `waiting`, READY_OK); under the lock, until the
 *     holder's unlock, the descriptor says what the word said when the lock
 *     was taken (SyncReady), so Unlock may write it only when the
 *     availability changes;
 *   - at the end every thread has returned, or sleeps in an infinite wait
 *     that no object has satisfied, queued on each of its objects;
 *   - no touch of a record after the thread that destroys it returned (the
 *     destroy configuration), and no touch of a wait's nodes or Waiter after
 *     that wait returned (every configuration);
 *   - a queue holds only nodes of waits in progress, and a node is unlinked
 *     only while queued (else the list is corrupt).
 *
 * Planted faults (each makes Spin report an error):
 *   FAULT_GRANT_BEFORE_UNLINK      Signal grants the popped waiter before it
 *                                  unlinks the node and unlocks
 *   FAULT_TIMEOUT_IGNORES_QUEUED   TimeOut of a single wait unlinks its node
 *                                  and returns TIMEOUT without asking
 *                                  Queued()
 *   FAULT_RELEASE_ALL_WAKES_ONE    ReleaseAll claims every node but grants
 *                                  only the first
 *   FAULT_SIGNAL_IGNORES_ANNOUNCED Signal signals the word while threads are
 *                                  announced
 *   FAULT_RESET_CLEARS_QUEUED      Reset clears kQueued with kSignalled
 *   FAULT_UNLOCK_WAKES_ONE         Unlock wakes one sleeper of the word for
 *                                  kLockSleepers (all only for
 *                                  kAnnounceSleepers)
 *   FAULT_TAKE_WITHOUT_WAKE        Enter's unlock that takes the object
 *                                  wakes nobody
 *   FAULT_ENTER_TAKES_UNCLAIMED    Enter takes an object for a wait on several
 *                                  without claiming the wait
 *   FAULT_POP_DROPS_SIGNAL         PopClaimed gives up at the first node whose
 *                                  wait is claimed elsewhere
 *   FAULT_SIGNAL_IGNORES_SPINNER   Signal's CAS signals the word while a
 *                                  spinner has no reserved signal
 *   FAULT_SPINNER_TIMEOUT_DROPS_RESERVED
 *                                  SpinOnWord at its deadline clears
 *                                  kReserved and times out
 *   FAULT_SPINNER_QUEUES_OVER_RESERVED
 *                                  SpinOnWord with its spin spent clears
 *                                  kReserved and queues (Enter)
 *   FAULT_RELEASE_ALL_SKIPS_SPINNER
 *                                  ReleaseAll does not reserve for the
 *                                  spinner
 *   FAULT_MAXIMUM_THROUGH_LOCK_PASSES
 *                                  SignalThroughLock does not refuse a
 *                                  Release at the maximum: a Release that
 *                                  found the lock held raises the count
 *                                  past it
 *   FAULT_SPINNER_WITHOUT_LOCK_CHECK
 *                                  FirstLook sets kSpinner with the lock
 *                                  held or nodes queued (the check of I10
 *                                  is left out, see LOCK_VIEW_OK): a Set
 *                                  through the lock that saw no spinner in
 *                                  the word its Lock returned signals the
 *                                  word past the spinner that looked while
 *                                  it held the lock. Queued nodes alone
 *                                  are harmless: the spinner is served
 *                                  first, but it was waiting too.
 *   FAULT_TAKE_LEAVES_READY        the unlock of a take under the lock
 *                                  (Enter's, TestUnderLock's) does not
 *                                  sync the descriptor: a take leaves it
 *                                  readable
 *   FAULT_SIGNAL_NOT_READY         SignalThroughLock's unlock that signals
 *                                  the word does not sync the descriptor
 *   FAULT_READINESS_FROM_FIRST_TRY
 *                                  SignalThroughLock makes the descriptor
 *                                  readable for the signal it means to put
 *                                  into the word, then its unlocking CAS
 *                                  finds a thread announced meanwhile and
 *                                  keeps the signal out: the readiness
 *                                  follows the first try of the swap, not
 *                                  the one that succeeds
 *   FAULT_FAST_SIGNAL_WHEN_POLLABLE
 *                                  Signal's CAS ignores kPollable and
 *                                  signals a pollable object without the
 *                                  lock
 *   FAULT_RESET_WITHOUT_LOCK_WHEN_POLLABLE
 *                                  Reset clears kSignalled without the
 *                                  lock although kPollable is set
 *
 * -DCHECK_FIFO adds a stricter check that the protocol does not meet, so the
 * stage leaves it out: a signal goes to a wait that began after the Set or
 * Release began only when no wait that began before it still waits. While a
 * signaller sleeps in WaitForAnnounced, a thread that begins a wait can take
 * the free lock before the announced thread and queue ahead of it
 * (CONFIG=9 shows it); both were waiting when the signal was handed off.
 */

#ifndef CONFIG
#define CONFIG 1
#endif
/* The configurations whose waiter destroys the object that satisfied it. */
#if CONFIG == 6 || CONFIG == 7
#define DESTROYER 1
#endif

#define NT 3      /* threads */
#define NO 2      /* objects */
#define NI 2      /* objects of one wait at most */
#define NN 6      /* nodes: NT * NI, node n = thread * NI + index */
#define QCAP 4    /* nodes in one queue at most */

#define K_AUTO 0
#define K_MANUAL 1
#define K_SEM 2

/* The low half of the state word. */
#define LK 1      /* kLocked */
#define LS 2      /* kLockSleepers */
#define QD 4      /* kQueued */
#define SG 8      /* kSignalled */
#define AS 16     /* kAnnounceSleepers */
#define SP 32     /* kSpinner */
#define RV 64     /* kReserved */
#define PL 128    /* kPollable */
#define UNLOCKED(w) ((w) & (255 - LK - LS - AS))   /* Unlocked() */

/* A Waiter's `state`. */
#define GR 1      /* kGranted */
#define SL 2      /* kSleeping */

/* A Waiter's `claim`: kUnclaimed, 1 + index, kTimedOut. */
#define UNCLAIMED 0
#define TIMEDOUT 255

/* Futex addresses: the low half of a record, a Waiter's `state`. */
#define LOCKF(o) (1 + (o))
#define STATEF(t) (8 + (t))

#define NONE 255
#define TIMEOUT 254

#define T_TIMED 1
#define T_FOREVER 2

/* The records. */
byte lw[NO];          /* low half of the word: flags */
byte an[NO];          /* low half of the word: announced count */
byte cnt[NO];         /* high half: a semaphore's count */
byte kind[NO];
byte maxc[NO];        /* KernelObject::maximum */
byte qe[NO * QCAP];   /* the queue, head first (the next/prev links) */
byte ql[NO];
bool rdy[NO];         /* the poll descriptor is readable (the eventfd's
                         counter above 0) */
/* The waits. */
byte nob[NN];         /* the object of each node: objects[index] */
byte st[NT];          /* Waiter::state */
byte claim[NT];       /* Waiter::claim */
byte wcount[NT];      /* Waiter::count */
byte fw[NT];          /* the futex address a thread sleeps on, 0: none */
/* Ghosts. */
bool alive[NO];       /* the record exists */
byte spn[NO];         /* 1 + the thread that is the object's spinner, 0: none */
bool inwait[NT];      /* the thread is inside a wait: its nodes exist */
bool done[NT];        /* the thread returned from its program */
bool wt[NN];          /* the node is waiting: its first look found nothing */
bool rs[NT];          /* the wait is decided (claimed, took, timed out) */
byte takes[NT];       /* objects that satisfied the current wait */
byte rel[NO];         /* successful Releases of a semaphore */
byte acq[NO];         /* waits satisfied by a semaphore */
byte init_cnt[NO];
#if CHECK_FIFO
byte bef[NT];         /* nodes waiting on the object when a Signal began */
#define NW(n, o) ((wt[n] && !rs[OWNER(n)] && nob[n] == (o)) -> (1 << (n)) : 0)
#define WAITMASK(o) (NW(0, o) | NW(1, o) | NW(2, o) | NW(3, o) | NW(4, o) | \
                     NW(5, o))
#endif

#define OWNER(n) ((n) / NI)
#define IDX(n) ((n) % NI)
#define AVAIL(o) ((kind[o] == K_SEM && cnt[o] > 0) || \
                  (kind[o] != K_SEM && (lw[o] & SG) != 0))

/* A waiting, undecided node's object is not available (I2 seen from the
 * waits, covering announced threads and spinners as well as queued ones). */
#define NODE_OK(n) (!wt[n] || rs[OWNER(n)] || !AVAIL(nob[n]))
/* kSpinner is set exactly while a thread is the object's spinner, kReserved
 * only beside it and only once that spinner's wait is decided (I9); an
 * unreserved spinner's wait is undecided, so NODE_OK covers it (I2). */
#define SPIN_OK(o) (((lw[o] & SP) != 0) == (spn[o] != 0) && \
                    ((lw[o] & RV) == 0 || (spn[o] != 0 && rs[spn[o] - 1])) && \
                    ((lw[o] & (SP | RV)) != SP || !rs[spn[o] - 1]))
/* With the lock free, a pollable object's descriptor is readable exactly
 * while the object is available; without kPollable there is no descriptor
 * (nothing readable). */
#define READY_OK(o) (((lw[o] & LK) != 0 || (lw[o] & PL) == 0 || \
                      rdy[o] == AVAIL(o)) && ((lw[o] & PL) != 0 || !rdy[o]))
#define WAITING_OK (NODE_OK(0) && NODE_OK(1) && NODE_OK(2) && NODE_OK(3) && \
                    NODE_OK(4) && NODE_OK(5) && cnt[0] <= maxc[0] && \
                    cnt[1] <= maxc[1] && SPIN_OK(0) && SPIN_OK(1) && \
                    READY_OK(0) && READY_OK(1))
ltl waiting { [] WAITING_OK }

/* Queued(): whether node n is in object o's queue. */
#define QAT(o, j, n) (ql[o] > (j) && qe[(o) * QCAP + (j)] == (n))
#define QUEUED(o, n) (QAT(o, 0, n) || QAT(o, 1, n) || QAT(o, 2, n) || \
                      QAT(o, 3, n))
/* Queued anywhere (for the checks only). */
#define INQ(n) (QUEUED(0, n) || QUEUED(1, n))

/* Every node in a queue belongs to a wait in progress (I8). */
#define QSLOT_OK(o, j) (ql[o] <= (j) || inwait[OWNER(qe[(o) * QCAP + (j)])])
#define QUEUE_OK(o) (QSLOT_OK(o, 0) && QSLOT_OK(o, 1) && QSLOT_OK(o, 2) && \
                     QSLOT_OK(o, 3))

/* ---- futexes ---------------------------------------------------------- */

/* FutexWait: compares the word and sleeps in one step. */
inline FutexSleep(me, a) { fw[me] = a }

/* FutexWake(address, 1): any one sleeper, in no particular order (the kernel
 * wakes by priority first). */
inline FutexWakeOne(a) {
  atomic {
    if
    :: fw[0] == a -> fw[0] = 0
    :: fw[1] == a -> fw[1] = 0
    :: fw[2] == a -> fw[2] = 0
    :: else -> skip
    fi
  }
}

/* FutexWake(address, INT_MAX). */
inline FutexWakeAll(a) {
  d_step {
    if :: fw[0] == a -> fw[0] = 0 :: else -> skip fi;
    if :: fw[1] == a -> fw[1] = 0 :: else -> skip fi;
    if :: fw[2] == a -> fw[2] = 0 :: else -> skip fi
  }
}

/* ---- the queue (Append, Unlink), under the record's lock (I4) --------- */

inline Append(o, n) {
  assert(QUEUE_OK(o));
  assert(ql[o] < QCAP && !INQ(n));
  qe[o * QCAP + ql[o]] = n;
  ql[o]++
}

inline Unlink(o, n) {
  assert(QUEUE_OK(o));
  assert(QUEUED(o, n));   /* else its stale links corrupt the list */
  if
  :: ql[o] > 0 && qe[o * QCAP] == n ->
     qe[o * QCAP] = qe[o * QCAP + 1];
     qe[o * QCAP + 1] = qe[o * QCAP + 2];
     qe[o * QCAP + 2] = qe[o * QCAP + 3]
  :: else ->
     if
     :: ql[o] > 1 && qe[o * QCAP + 1] == n ->
        qe[o * QCAP + 1] = qe[o * QCAP + 2];
        qe[o * QCAP + 2] = qe[o * QCAP + 3]
     :: else ->
        if
        :: ql[o] > 2 && qe[o * QCAP + 2] == n ->
           qe[o * QCAP + 2] = qe[o * QCAP + 3]
        :: else -> assert(ql[o] > 3 && qe[o * QCAP + 3] == n)
        fi
     fi
  fi;
  ql[o]--;
  qe[o * QCAP + ql[o]] = 0;
  wt[n] = 0
}

/* ---- the word ----------------------------------------------------------- */

/* Taken(): what a wait takes; a satisfied wait counts it. */
inline Take(o, t) {
  if
  :: kind[o] == K_AUTO -> lw[o] = lw[o] & (255 - SG)
  :: kind[o] == K_SEM -> assert(cnt[o] > 0); cnt[o]--
  :: else -> skip
  fi;
  takes[t]++;
  rs[t] = 1
}

/* Signalled(): one more signal in the word. */
inline Signalled(o) {
  if
  :: kind[o] == K_SEM -> cnt[o]++; assert(cnt[o] <= maxc[o]); rel[o]++
  :: else -> lw[o] = lw[o] | SG
  fi
}

/* Lock(): returns with the lock held, `av` = Available() of the word it
 * took the lock in and `sw` = that word's kSpinner and kReserved (the word
 * that Lock() returns, on which the holder decides). */
inline Lock(me, o) {
  mark = 0;
  do
  :: d_step {   /* Lock: the CAS that takes the free lock (with the mark) */
       (lw[o] & LK) == 0 ->
       assert(alive[o]);
       lw[o] = lw[o] | LK | (mark -> LS : 0);
       av = AVAIL(o);
       sw = lw[o] & (SP | RV);
       mark = 0
     };
     break
  :: atomic {   /* Lock: the CAS that sets kLockSleepers (or finds it) */
       (lw[o] & LK) != 0 ->
       assert(alive[o]);
       lw[o] = lw[o] | LS;
       ew = lw[o];
       ea = an[o]
     };
     atomic {   /* Lock: FutexWait(low half, Low(word | kLockSleepers)) */
       if
       :: lw[o] == ew && an[o] == ea -> FutexSleep(me, LOCKF(o))
       :: else -> skip
       fi
     };
     fw[me] == 0;
     mark = 1
  od
}

/* Unlock() (S5). Its compare-and-swap is written out at each caller, with
 * the change the caller gives it, as the step marked "the unlocking CAS";
 * this is the wake-up after it, from the word it replaced: every sleeper of
 * the word, lockers and signallers alike. */
inline WakeLock(o, old) {
  if
#if FAULT_UNLOCK_WAKES_ONE
  :: (old & AS) != 0 -> FutexWakeAll(LOCKF(o))
  :: (old & AS) == 0 && (old & LS) != 0 -> FutexWakeOne(LOCKF(o))
#else
  :: (old & (LS | AS)) != 0 -> FutexWakeAll(LOCKF(o))
#endif
  :: else -> skip
  fi
}

/* Unlock() of a pollable object (kPollable), before its unlocking CAS and
 * with the lock still held: the descriptor is made readable exactly when the
 * word it stores is available (a write of 1 to the eventfd, or a read that
 * drains it). The code writes only when that availability differs from the
 * locked word's; that is the same thing because the descriptor still says
 * what the word said when the lock was taken (`av`): with kPollable set the
 * availability changes only under the lock, which the assertion checks.
 * Every unlocking CAS of a lock holder makes this step first; joining the
 * two is sound because the code makes the descriptor follow each try of
 * its swap, not only the first (a try that fails may be followed by one
 * that stores another availability: a thread announced meanwhile keeps a
 * signal out of the word, FAULT_READINESS_FROM_FIRST_TRY). */
inline SyncReady(o) {
  if
  :: (lw[o] & PL) != 0 -> assert(rdy[o] == av); rdy[o] = AVAIL(o)
  :: else -> skip
  fi
}

/* ---- signallers ------------------------------------------------------- */

/* Grant() (S4): kGranted by fetch_or, then the wake-up if kSleeping. */
inline Grant(n) {
  atomic {   /* Grant: fetch_or(kGranted); a wait is granted once (I6) */
    assert(inwait[OWNER(n)]);
    assert((st[OWNER(n)] & GR) == 0);
    gold = st[OWNER(n)];
    st[OWNER(n)] = st[OWNER(n)] | GR
  };
  if
  :: (gold & SL) != 0 -> FutexWakeOne(STATEF(OWNER(n)))
  :: else -> skip
  fi;
  gold = 0
}

/* PopClaimed() with Claim(): unlinks nodes from the head until one whose
 * wait it claims (I5); `got` is that node or NONE. With `keep` the claimed
 * node stays queued (FAULT_GRANT_BEFORE_UNLINK only). */
inline PopClaimed(me, o, keep) {
  got = NONE;
  do
  :: ql[o] > 0 ->
     n = qe[o * QCAP];
     assert(inwait[OWNER(n)]);
     if
     :: keep && (wcount[OWNER(n)] == 1 || claim[OWNER(n)] == UNCLAIMED) -> skip
     :: else -> Unlink(o, n)
     fi;
     if
     :: wcount[OWNER(n)] == 1 ->
        got = n
     :: wcount[OWNER(n)] > 1 && claim[OWNER(n)] == UNCLAIMED ->
        claim[OWNER(n)] = IDX(n) + 1;
        got = n
     :: else -> skip
     fi;
#if CHECK_FIFO
     /* A signal goes to a wait that began after the Signal only when none
      * that began before it still waits. */
     assert(got == NONE || (bef[me] & (1 << got)) != 0 ||
            (bef[me] & WAITMASK(o) & (255 - (1 << got))) == 0);
#endif
     if
     :: got != NONE -> takes[OWNER(n)]++; rs[OWNER(n)] = 1; n = 0; break
#if FAULT_POP_DROPS_SIGNAL
     :: else -> n = 0; break
#else
     :: else -> n = 0
#endif
     fi
  :: else -> break
  od
}

/* WaitForAnnounced(): sleeps until the announced threads have queued. */
inline WaitForAnnounced(me, o) {
  do
  :: atomic {   /* WaitForAnnounced: the load that ends the loop */
       !(an[o] > 0 && (lw[o] & QD) == 0) -> assert(alive[o])
     };
     break
  :: atomic {   /* the CAS that sets kAnnounceSleepers */
       an[o] > 0 && (lw[o] & QD) == 0 ->
       assert(alive[o]);
       lw[o] = lw[o] | AS;
       ew = lw[o];
       ea = an[o]
     };
     atomic {   /* FutexWait(low half, Low(word | kAnnounceSleepers)) */
       if
       :: lw[o] == ew && an[o] == ea -> FutexSleep(me, LOCKF(o))
       :: else -> skip
       fi
     };
     fw[me] == 0
  od
}

/* UnreservedSpinner(): the object has a spinner whose signal is not yet
 * reserved. */
#define UNRESERVED(w) (((w) & (SP | RV)) == SP)

/* I10: while a thread holds the lock, whether the object has an
 * unreserved spinner does not change, so a holder may decide on the word
 * its Lock returned (`sw`). FAULT_SPINNER_WITHOUT_LOCK_CHECK breaks that by
 * its nature; the check is left out under it, so that what Spin reports is
 * what the fault breaks for the objects' users. */
#if FAULT_SPINNER_WITHOUT_LOCK_CHECK
#define LOCK_VIEW_OK(o) skip
#else
#define LOCK_VIEW_OK(o) assert(UNRESERVED(sw) == UNRESERVED(lw[o]))
#endif

/* Reserved() without the kSignalled of a manual-reset Set: kReserved gives
 * the signal to the spinner, which is decided from here on (I9); a
 * semaphore's release is counted as the spinner's. */
inline Reserve(o) {
  assert(spn[o] != 0 && UNRESERVED(lw[o]));
  assert(inwait[spn[o] - 1] && !rs[spn[o] - 1]);
  lw[o] = lw[o] | RV;
  takes[spn[o] - 1]++;
  rs[spn[o] - 1] = 1;
  if
  :: kind[o] == K_SEM -> rel[o]++
  :: else -> skip
  fi
}

/* SetEventObject, ReleaseSemaphoreObject: Signal() (S1), the CAS with
 * the lock free and nothing queued or announced, which reserves for an
 * unreserved spinner or else signals the word; else SignalThroughLock() (S1,
 * S2), which loops: Lock, reserve, hand off or signal, unlock, and while
 * threads are announced WaitForAnnounced and Lock again. A pollable object
 * (kPollable) is always signalled through the lock, so that its
 * availability changes only where the descriptor follows it. */
inline Signal(me, o) {
  eff = 0;
  fin = 0;
  atomic {   /* Signal: the CAS (or the refusal at the maximum) */
    assert(alive[o]);
#if CHECK_FIFO
    bef[me] = WAITMASK(o);
#endif
    if
#if FAULT_SIGNAL_IGNORES_ANNOUNCED
    :: (lw[o] & (LK | QD)) == 0 ->
#elif FAULT_FAST_SIGNAL_WHEN_POLLABLE
    :: (lw[o] & (LK | QD)) == 0 && an[o] == 0 ->
#else
    :: (lw[o] & (LK | QD | PL)) == 0 && an[o] == 0 ->
#endif
       if
#if !FAULT_SIGNAL_IGNORES_SPINNER
       :: UNRESERVED(lw[o]) ->   /* Reserved(): manual-reset also signalled */
          Reserve(o);
          if
          :: kind[o] == K_MANUAL -> lw[o] = lw[o] | SG
          :: else -> skip
          fi;
          eff++; ret = 1
#endif
       :: !UNRESERVED(lw[o]) && kind[o] == K_SEM && cnt[o] >= maxc[o] -> ret = 0
       :: else -> Signalled(o); eff++; ret = 1
       fi;
       fin = 1
    :: else -> skip
    fi
  };
  do
  :: fin -> break
  :: else ->
     Lock(me, o);   /* SignalThroughLock */
     if
     :: kind[o] == K_MANUAL ->
        atomic {   /* ReleaseAll (S2): PopClaimed until none, then the
                      unlocking CAS, signalling only with nobody announced */
          assert(alive[o]);
          LOCK_VIEW_OK(o);
          released = 0;
          PopClaimed(me, o, 0);
          do
          :: got != NONE -> released = released | (1 << got); PopClaimed(me, o, 0)
          :: else -> break
          od;
          old = lw[o];
          oa = an[o];
#if !FAULT_RELEASE_ALL_SKIPS_SPINNER
          if   /* the unlock reserves for an unreserved spinner (S2) */
          :: UNRESERVED(lw[o]) -> Reserve(o)
          :: else -> skip
          fi;
#endif
          sw = 0;
          lw[o] = lw[o] & (255 - QD);
#if FAULT_SIGNAL_IGNORES_ANNOUNCED
          oa = 0;
#endif
          if
          :: oa == 0 -> Signalled(o); eff++; ret = 1; fin = 1
          :: else -> skip
          fi;
          SyncReady(o);   /* Unlock: the descriptor */
          lw[o] = UNLOCKED(lw[o])
        };
        WakeLock(o, old);
        n = 0;
        do   /* ReleaseAll: Grant each released node */
        :: n < NN ->
           if
           :: (released & (1 << n)) != 0 ->
              Grant(n);
#if FAULT_RELEASE_ALL_WAKES_ONE
              released = 0;
#endif
              skip
           :: else -> skip
           fi;
           n++
        :: else -> break
        od;
        n = 0;
        released = 0
     :: else ->
#if FAULT_READINESS_FROM_FIRST_TRY
        atomic {   /* Unlock's first try: the readiness of a signal into
                      the word with nobody announced now; its swap fails */
          if
          :: (lw[o] & PL) != 0 && !UNRESERVED(sw) && ql[o] == 0 && an[o] == 0 &&
             !(kind[o] == K_SEM && cnt[o] >= maxc[o]) -> rdy[o] = 1
          :: else -> skip
          fi
        };
#endif
        atomic {   /* SignalThroughLock: reserve for an unreserved spinner
                      (S1, decided on the word Lock returned), or
                      PopClaimed; then the unlocking CAS */
          assert(alive[o]);
          LOCK_VIEW_OK(o);
          got = NONE;
          if
          :: UNRESERVED(sw) -> Reserve(o); eff++; ret = 1; fin = 1
          :: else ->
#if FAULT_GRANT_BEFORE_UNLINK
             PopClaimed(me, o, 1)
          fi
        };
        if
        :: got != NONE -> Grant(got)   /* the grant before the unlink */
        :: else -> skip
        fi;
        atomic {   /* the unlink after the grant, then the unlocking CAS */
          assert(alive[o]);
          if
          :: got != NONE -> Unlink(o, got)
          :: else -> skip
          fi;
#else
             PopClaimed(me, o, 0)
          fi;
#endif
          sw = 0;
          old = lw[o];
          oa = an[o];
          if
          :: fin -> skip   /* reserved: the unlock sets kReserved only */
          :: !fin && got != NONE ->   /* QueueFlag{head == nullptr} */
             if :: ql[o] == 0 -> lw[o] = lw[o] & (255 - QD)
                :: else -> skip fi;
             if :: kind[o] == K_SEM -> rel[o]++
                :: else -> skip fi;
             eff++; ret = 1; fin = 1
#if !FAULT_MAXIMUM_THROUGH_LOCK_PASSES
          :: !fin && got == NONE && kind[o] == K_SEM && cnt[o] >= maxc[o] ->
             lw[o] = lw[o] & (255 - QD);   /* QueueFlag{true}: refused */
             ret = 0; fin = 1
#endif
          :: else ->   /* signalled only with nobody announced */
             lw[o] = lw[o] & (255 - QD);
#if FAULT_SIGNAL_IGNORES_ANNOUNCED
             oa = 0;
#endif
             if
             :: oa == 0 -> Signalled(o); eff++; ret = 1; fin = 1
             :: else -> skip
             fi
          fi;
#if FAULT_SIGNAL_NOT_READY
          if   /* the unlock whose signal makes the object available */
          :: AVAIL(o) && !av -> skip
          :: else -> SyncReady(o)
          fi;
#elif FAULT_READINESS_FROM_FIRST_TRY
          skip;   /* the readiness was set at the first try */
#else
          SyncReady(o);   /* Unlock: the descriptor */
#endif
          lw[o] = UNLOCKED(lw[o])
        };
        WakeLock(o, old);
#if !FAULT_GRANT_BEFORE_UNLINK
        if
        :: got != NONE -> Grant(got)   /* SignalThroughLock: after Unlock */
        :: else -> skip
        fi;
#endif
        got = 0
     fi;
     old = 0;
     oa = 0;
     if
     :: !fin -> WaitForAnnounced(me, o)   /* SignalThroughLock */
     :: else -> skip
     fi
  od;
  /* A success had exactly one effect; a refusal only at the maximum (I7). */
  assert((ret && eff == 1) || (!ret && eff == 0 && kind[o] == K_SEM));
#if CHECK_FIFO
  bef[me] = 0;
#endif
  eff = 0; fin = 0; ret = 0
}

/* ResetEventObject (S3): clears kSignalled and nothing else; without the
 * lock when the object is not pollable, under it when it is, so that the
 * descriptor follows in the unlock. */
#if FAULT_RESET_CLEARS_QUEUED
#define RESET_MASK (255 - SG - QD)
#else
#define RESET_MASK (255 - SG)
#endif
inline Reset(me, o) {
  if
  :: d_step {   /* ResetEventObject: the CAS that clears kSignalled in a
                   word without kPollable (it fails and loops when
                   kPollable appears) */
#if !FAULT_RESET_WITHOUT_LOCK_WHEN_POLLABLE
       (lw[o] & PL) == 0 ->
#endif
       assert(alive[o]);
       lw[o] = lw[o] & RESET_MASK
     }
  :: (lw[o] & PL) != 0 ->   /* ResetEventObject: the load that sees
                               kPollable (never cleared) */
     Lock(me, o);
     atomic {   /* ResetEventObject: clears kSignalled in the unlocking CAS */
       assert(alive[o]);
       lw[o] = lw[o] & RESET_MASK;
       old = lw[o];
       sw = 0;
       SyncReady(o);   /* Unlock: the descriptor */
       lw[o] = UNLOCKED(lw[o])
     };
     WakeLock(o, old);
     old = 0
  fi
}

/* GetPollDescriptor: under the lock, creates the eventfd readable when the
 * object is available, then sets kPollable in the unlocking CAS (it is set
 * once and never cleared). From then on every unlock keeps the descriptor
 * (SyncReady), and nothing changes the availability without the lock.
 * Until that CAS a lock-free Reset may still clear kSignalled; the step
 * stands for the CAS that succeeds, with the readiness of the word it
 * stores (a CAS that fails on a changed word makes the descriptor follow
 * again before it retries). */
inline MakePollable(me, o) {
  Lock(me, o);
  atomic {   /* GetPollDescriptor: the eventfd, then the unlocking CAS that
                sets kPollable */
    assert(alive[o]);
    lw[o] = lw[o] | PL;
    rdy[o] = AVAIL(o);
    old = lw[o];
    sw = 0;
    lw[o] = UNLOCKED(lw[o])
  };
  WakeLock(o, old);
  old = 0
}

/* ---- waiters ---------------------------------------------------------- */

/* Leave() (W5, W6): unlinks the nodes of objects[0..entered) still queued,
 * except the one of `kept`, each under its object's lock. */
inline Leave(me, kept) {
  j = 0;
  do
  :: j < entered ->
     if
     :: j != kept ->
        o = nob[me * NI + j];
        Lock(me, o);
        atomic {   /* Leave: Unlink if queued, then the unlocking CAS (I1) */
          assert(alive[o]);
          if
          :: QUEUED(o, me * NI + j) ->
             Unlink(o, me * NI + j);
             if :: ql[o] == 0 -> lw[o] = lw[o] & (255 - QD)
                :: else -> skip fi
          :: else -> skip
          fi;
          old = lw[o];
          sw = 0;
          SyncReady(o);   /* Unlock: the descriptor */
          lw[o] = UNLOCKED(lw[o])
        };
        WakeLock(o, old);
        old = 0
     :: else -> skip
     fi;
     j++
  :: else -> break
  od;
  j = 0
}

/* Block returns: its WaitRecord (the Waiter and the nodes) goes with the
 * stack frame, and the destroying configurations destroy the object that
 * satisfied the wait. */
inline Return(me) {
  d_step {
    /* At most one object satisfies a wait, and a success had one (I7). */
    assert((res == TIMEOUT && takes[me] == 0) ||
           (res != TIMEOUT && takes[me] == 1));
    assert(!INQ(me * NI) && !INQ(me * NI + 1));
    if
    :: res != TIMEOUT && kind[nob[me * NI + res]] == K_SEM ->
       acq[nob[me * NI + res]]++
    :: else -> skip
    fi;
#if DESTROYER
    if
    :: me == 0 && res != TIMEOUT -> alive[nob[me * NI + res]] = 0
    :: else -> skip
    fi;
#endif
    inwait[me] = 0;
#if CHECK_FIFO
    bef[0] = bef[0] & (255 - (3 << (me * NI)));
    bef[1] = bef[1] & (255 - (3 << (me * NI)));
    bef[2] = bef[2] & (255 - (3 << (me * NI)));
#endif
    wt[me * NI] = 0; wt[me * NI + 1] = 0;
    rs[me] = 0; takes[me] = 0; st[me] = 0; claim[me] = 0; wcount[me] = 0;
    nob[me * NI] = 0; nob[me * NI + 1] = 0
  }
}

/* AwaitGrant() (W4), `tm` the deadline: spin on `state`, then kSleeping and
 * FutexWait on it. Sets `granted`. */
inline AwaitGrant(me, tm) {
  do
  :: (st[me] & GR) != 0 -> granted = 1; break
  :: tm == T_TIMED -> granted = 0; break   /* the deadline */
  :: atomic {   /* AwaitGrant: the CAS that sets kSleeping */
       tm == T_FOREVER && (st[me] & GR) == 0 -> st[me] = st[me] | SL
     };
     atomic {   /* AwaitGrant: FutexWait(state, seen | kSleeping) */
       if
       :: st[me] == SL -> FutexSleep(me, STATEF(me))
       :: else -> skip
       fi
     };
     fw[me] == 0
  od
}

/* FirstLook (W1): a wait on this one object (`maySpin`; every Block here
 * has a timeout other than 0) that finds the object not available, the lock
 * free, nothing queued, no spinner and nobody announced becomes the
 * object's spinner in its CAS. A pollable object found available with the
 * lock free is not taken there (TakeWithoutLock refuses), so that look
 * takes the lock and Enter takes it: SPINS asks for the object not
 * available itself. */
#if FAULT_SPINNER_WITHOUT_LOCK_CHECK
#define SPINS(o, count) ((count) == 1 && (lw[o] & SP) == 0 && an[o] == 0 && \
                         !AVAIL(o))
#else
#define SPINS(o, count) ((count) == 1 && (lw[o] & (LK | QD | SP)) == 0 && \
                         an[o] == 0 && !AVAIL(o))
#endif

/* Whether the spinner, under the lock, takes a signal reserved for it: on
 * its deadline and when its spin is spent alike (W4'). */
#if FAULT_SPINNER_TIMEOUT_DROPS_RESERVED
#define TAKES_RESERVED (!expired)
#elif FAULT_SPINNER_QUEUES_OVER_RESERVED
#define TAKES_RESERVED (expired)
#else
#define TAKES_RESERVED 1
#endif

/* SpinOnWord() (W4'): the spinner spins on the word (SpinUntil) until
 * it sees kReserved, its deadline passes, or its spin is spent; the last two
 * decide under the lock, on the word Lock returned: a reserved signal is
 * taken, else the wait times out, or queues as any waiter (Enter) and then
 * only sleeps (AwaitGrant after Block's loop, `entered` 1). Sets `res` to 0
 * or TIMEOUT, or leaves it NONE once queued. */
inline SpinOnWord(me, o, tm) {
  do
  :: atomic {   /* SpinUntil: the load that sees kReserved; SpinOnWord: the
                   fetch_and(~(kSpinner | kReserved)) (I9: only the spinner
                   clears them, so the two are one step) */
       (lw[o] & RV) != 0 ->
       assert(alive[o] && spn[o] == me + 1);
       lw[o] = lw[o] & (255 - SP - RV);
       spn[o] = 0;
       res = 0
     };
     break
  :: tm == T_TIMED -> expired = 1; break   /* SpinUntil: the deadline */
  :: true -> break                         /* SpinUntil: the spin is spent */
  od;
  if
  :: res == NONE ->
     Lock(me, o);
     atomic {   /* SpinOnWord: kReserved, the timeout or Enter, in the
                   unlocking CAS that clears kSpinner (and kReserved) */
       assert(alive[o] && spn[o] == me + 1);
#if !FAULT_SPINNER_WITHOUT_LOCK_CHECK
       assert((sw & RV) == (lw[o] & RV));
#endif
       if
       :: (sw & RV) != 0 && TAKES_RESERVED -> res = 0
       :: else ->
          if
          :: expired -> rs[me] = 1; res = TIMEOUT
          :: !expired && av -> Take(o, me); res = 0   /* Enter: kTook */
          :: !expired && !av ->                        /* Enter: kQueued */
             Append(o, me * NI);
             lw[o] = lw[o] | QD;
             entered = 1
          fi
       fi;
       lw[o] = lw[o] & (255 - SP - RV);
       spn[o] = 0;
       sw = 0;
       old = lw[o];
       SyncReady(o);   /* Unlock: the descriptor */
       lw[o] = UNLOCKED(lw[o])
     };
     WakeLock(o, old);
     old = 0;
     expired = 0
  :: else -> skip
  fi
}

/* WaitForObject (through BlockOnOne), WaitForAnyObject with a timeout:
 * Block() (W1 to W6) on objects o0 (and o1 when `count` is 2). */
inline Block(me, o0, o1, count, tm) {
  d_step {
    inwait[me] = 1;
    st[me] = 0; claim[me] = UNCLAIMED; wcount[me] = count; takes[me] = 0;
    nob[me * NI] = o0; nob[me * NI + 1] = o1
  };
  entered = 0;
  claimed = 0;
  res = NONE;
  do
  :: entered < count ->   /* W3: the objects in index order */
     o = nob[me * NI + entered];
     atomic {   /* FirstLook (W1): one CAS on the word */
       assert(alive[o]);
       if
       :: AVAIL(o) && entered == 0 &&
          (kind[o] == K_MANUAL || (lw[o] & (LK | PL)) == 0) ->
          Take(o, me);        /* TakeWithoutLock (lock-free only when not
                                 pollable, but for a manual-reset event,
                                 whose take changes nothing) */
          look = 0            /* kTaken */
       :: AVAIL(o) && (lw[o] & LK) != 0 &&
          !(entered == 0 && kind[o] == K_MANUAL) ->
          look = 3            /* kBusy */
       :: else ->
          if
          :: SPINS(o, count) ->
             assert(!AVAIL(o));
             lw[o] = lw[o] | SP;
             spn[o] = me + 1;
             wt[me * NI] = 1;
             look = 4         /* kSpinning */
          :: !SPINS(o, count) && (lw[o] & LK) == 0 ->
             lw[o] = lw[o] | LK;
             av = AVAIL(o);
             wt[me * NI + entered] = !av;
             look = 1         /* kLocked */
          :: !SPINS(o, count) && (lw[o] & LK) != 0 ->
             an[o]++;
             wt[me * NI + entered] = 1;
             look = 2         /* kAnnounced */
          fi
       fi
     };
     if
     :: look == 0 -> res = 0; break
     :: look == 4 -> SpinOnWord(me, o, tm); break   /* Block: kSpinning */
     :: else -> skip
     fi;
     if
     :: look != 1 -> Lock(me, o)   /* Block: Lock after kAnnounced, kBusy */
     :: else -> skip
     fi;
     /* Enter (W2), with `av` from the word the lock was taken in */
     if
     :: av ->
#if FAULT_ENTER_TAKES_UNCLAIMED
        ok = 1;
#else
        atomic {   /* Enter: the claim, for a wait on several objects */
          if
          :: count == 1 -> ok = 1
          :: count > 1 && claim[me] == UNCLAIMED ->
             claim[me] = entered + 1; ok = 1
          :: else -> ok = 0
          fi
        };
#endif
        atomic {   /* Enter: the unlocking CAS, taking if claimed (I3) */
          assert(alive[o]);
          if
          :: ok -> Take(o, me)
          :: else -> skip
          fi;
          if
          :: look == 2 -> an[o]--
          :: else -> skip
          fi;
          old = lw[o];
          sw = 0;
#if !FAULT_TAKE_LEAVES_READY
          SyncReady(o);   /* Unlock: the descriptor */
#endif
          lw[o] = UNLOCKED(lw[o])
        };
#if FAULT_TAKE_WITHOUT_WAKE
        if :: !ok -> WakeLock(o, old) :: else -> skip fi;
#else
        WakeLock(o, old);
#endif
        old = 0;
        if
        :: ok -> Leave(me, count); res = entered; break   /* kTook */
        :: else -> claimed = 1; break                    /* kClaimedElsewhere */
        fi
     :: else ->
        atomic {   /* Enter: Append, then the unlocking CAS with kQueued */
          assert(alive[o]);
          Append(o, me * NI + entered);
          wt[me * NI + entered] = 1;
          if
          :: look == 2 -> an[o]--
          :: else -> skip
          fi;
          old = lw[o];
          sw = 0;
          SyncReady(o);   /* Unlock: the descriptor */
          lw[o] = UNLOCKED(lw[o] | QD)
        };
        WakeLock(o, old);
        old = 0;
        entered++
     fi
  :: else -> break
  od;
  look = 0;
  av = 0;
  if
  :: res == NONE ->
     granted = claimed;
     if
     :: !granted -> AwaitGrant(me, tm)
     :: else -> skip
     fi;
     if
     :: !granted && count == 1 ->
        /* TimeOut (W5), a wait on one object: Lock, Queued, Unlink */
        o = o0;
        Lock(me, o);
        atomic {   /* TimeOut: Unlink if Queued, then the unlocking CAS */
          assert(alive[o]);
#if FAULT_TIMEOUT_IGNORES_QUEUED
          ok = 1;
#else
          ok = QUEUED(o, me * NI);
#endif
          if
          :: ok ->
             Unlink(o, me * NI);
             rs[me] = 1;
             if :: ql[o] == 0 -> lw[o] = lw[o] & (255 - QD)
                :: else -> skip fi
          :: else -> skip
          fi;
          old = lw[o];
          sw = 0;
          SyncReady(o);   /* Unlock: the descriptor */
          lw[o] = UNLOCKED(lw[o])
        };
        WakeLock(o, old);
        old = 0;
        if
        :: ok -> res = TIMEOUT
        :: else -> skip
        fi
     :: !granted && count > 1 ->
        /* TimeOut (W5), a wait on several objects */
        atomic {   /* TimeOut: the claim kTimedOut */
          if
          :: claim[me] == UNCLAIMED -> claim[me] = TIMEDOUT; rs[me] = 1; ok = 1
          :: else -> ok = 0
          fi
        };
        if
        :: ok -> Leave(me, count); res = TIMEOUT   /* TimeOut: Leave */
        :: else -> skip
        fi
     :: else -> skip
     fi;
     if
     :: res == NONE ->
        AwaitGrant(me, T_FOREVER);   /* Block: granted, wait for kGranted */
        if
        :: count == 1 -> res = 0
        :: else -> res = claim[me] - 1; Leave(me, res)   /* W6 */
        fi
     :: else -> skip
     fi
  :: else -> skip
  fi;
  Return(me);
  entered = 0; claimed = 0; granted = 0; ok = 0; o = 0
}

/* WaitForObject with the timeout 0: Test(), which takes without the lock
 * (TakeWithoutLock), or TestUnderLock() when the object is available but its
 * lock held, or it is pollable (but for a manual-reset event). */
inline Test(me, o0) {
  d_step {
    inwait[me] = 1; takes[me] = 0; wcount[me] = 1; nob[me * NI] = o0
  };
  o = o0;
  atomic {   /* Test: TakeWithoutLock, or the load that finds nothing */
    assert(alive[o]);
    if
    :: AVAIL(o) && (kind[o] == K_MANUAL || (lw[o] & (LK | PL)) == 0) ->
       Take(o, me); res = 0
    :: !AVAIL(o) -> res = TIMEOUT
    :: else -> res = NONE
    fi
  };
  if
  :: res == NONE ->
     Lock(me, o);   /* TestUnderLock */
     atomic {   /* TestUnderLock: the unlocking CAS, taking if available */
       assert(alive[o]);
       if
       :: av -> Take(o, me); res = 0
       :: else -> res = TIMEOUT
       fi;
       old = lw[o];
       sw = 0;
#if !FAULT_TAKE_LEAVES_READY
       SyncReady(o);   /* Unlock: the descriptor */
#endif
       lw[o] = UNLOCKED(lw[o])
     };
     WakeLock(o, old);
     old = 0;
     av = 0
  :: else -> skip
  fi;
  Return(me);
  o = 0
}

#define LOCALS \
  byte o, n, j, entered, res, look, got, released, old, oa, ew, ea, gold; \
  byte sw; \
  bool mark, av, ok, claimed, granted, eff, fin, ret, expired

/* ---- the end state ----------------------------------------------------- */

/* Every thread has returned, or sleeps in an infinite wait that no object
 * has satisfied (then `waiting` says its objects are not available). */
#define ENDED(t) (done[t] || (inwait[t] && !rs[t] && fw[t] == STATEF(t) && \
                  (st[t] & GR) == 0 && \
                  (wcount[t] < 1 || INQ((t) * NI)) && \
                  (wcount[t] < 2 || INQ((t) * NI + 1))))
#define SEM_OK(o) (kind[o] != K_SEM || init_cnt[o] + rel[o] == acq[o] + cnt[o])

active proctype End() {
  timeout ->
  assert(ENDED(0) && ENDED(1) && ENDED(2) && SEM_OK(0) && SEM_OK(1))
}

/* ---- configurations ---------------------------------------------------- */
/* Objects: A = 0, B = 1. Each configuration sets their kinds in Setup. */
#define A 0
#define B 1

inline Object(o, k, c, m) {
  kind[o] = k; cnt[o] = c; init_cnt[o] = c; maxc[o] = m; alive[o] = 1
}

/* An object whose poll descriptor exists from the start. */
inline Pollable(o) { lw[o] = lw[o] | PL; rdy[o] = AVAIL(o) }

#if CONFIG == 1
/* single: single waits on an automatic-reset event and a semaphore; three
 * threads on A's lock, a Reset of the unset event beside blocked threads,
 * a later Wait(0) by the signaller, the maximum. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, A, 1, T_TIMED); Block(0, B, B, 1, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; Block(1, A, A, 1, T_FOREVER); done[1] = 1 }
proctype T2() { LOCALS; Reset(2, A); Signal(2, A); Test(2, A); Signal(2, B); Signal(2, B); done[2] = 1 }
#elif CONFIG == 2
/* manual: a manual-reset event set and reset at once beside a timed and an
 * infinite wait, then an automatic-reset event. */
inline Setup() { Object(A, K_MANUAL, 0, 0); Object(B, K_AUTO, 0, 0) }
proctype T0() { LOCALS; Block(0, A, A, 1, T_TIMED); Signal(0, B); done[0] = 1 }
proctype T1() { LOCALS; Block(1, A, A, 1, T_FOREVER); Block(1, B, B, 1, T_TIMED); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Reset(2, A); Test(2, A); done[2] = 1 }
#elif CONFIG == 3
/* any: a timed wait for any of an event and a semaphore, each signalled by
 * a thread that then waits on it too. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, B, 2, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; Signal(1, A); Test(1, A); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, B); Block(2, B, B, 1, T_TIMED); done[2] = 1 }
#elif CONFIG == 4
/* crossed: two waits for any, in opposite orders, one infinite. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, B, 2, T_FOREVER); done[0] = 1 }
proctype T1() { LOCALS; Block(1, B, A, 2, T_TIMED); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Signal(2, B); done[2] = 1 }
#elif CONFIG == 5
/* manual-any: a wait for any of a manual-reset event and an automatic one,
 * beside a single wait; Set, Reset at once, Set. */
inline Setup() { Object(A, K_MANUAL, 0, 0); Object(B, K_AUTO, 0, 0) }
proctype T0() { LOCALS; Block(0, A, B, 2, T_FOREVER); done[0] = 1 }
proctype T1() { LOCALS; Block(1, A, A, 1, T_TIMED); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Reset(2, A); Signal(2, B); done[2] = 1 }
#elif CONFIG == 6
/* destroy: the waiter destroys the object that satisfied it as soon as its
 * wait returns, while the signaller may still be inside Set (ReleaseAll
 * granting it) or Release. */
inline Setup() { Object(A, K_MANUAL, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, B, 2, T_FOREVER); done[0] = 1 }
proctype T1() { LOCALS; Signal(1, A); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, B); done[2] = 1 }
#elif CONFIG == 7
/* destroy-single: the same for a single wait, a timed one beside it on the
 * other object. */
inline Setup() { Object(A, K_SEM, 0, 1); Object(B, K_AUTO, 0, 0) }
proctype T0() { LOCALS; Block(0, A, A, 1, T_FOREVER); done[0] = 1 }
proctype T1() { LOCALS; Signal(1, A); Signal(1, B); done[1] = 1 }
proctype T2() { LOCALS; Block(2, B, B, 1, T_TIMED); done[2] = 1 }
#elif CONFIG == 8
/* same: a wait for any that names the same object twice. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, A, 2, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; Block(1, A, B, 2, T_FOREVER); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Signal(2, A); done[2] = 1 }
#elif CONFIG == 9
/* rewait: a timed-out thread waits again while an announced one and a
 * signaller that waits for it are still inside. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, A, 1, T_TIMED); Block(0, A, A, 1, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; Block(1, A, A, 1, T_TIMED); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); done[2] = 1 }
#elif CONFIG == 10
/* spin-manual: a timed single wait that may spin on a manual-reset event
 * beside an infinite wait for any of it and a semaphore; the event's Set,
 * an immediate Reset and a Wait(0) by the signaller race the spinner's
 * spin, deadline and queueing; the spinner then releases the semaphore. */
inline Setup() { Object(A, K_MANUAL, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, A, 1, T_TIMED); Signal(0, B); done[0] = 1 }
proctype T1() { LOCALS; Block(1, A, B, 2, T_FOREVER); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Reset(2, A); Test(2, A); done[2] = 1 }
#elif CONFIG == 11
/* spin-auto: single waits on an automatic-reset event, a timed one that
 * waits again once it is done and an infinite one, either of which may be
 * the spinner while the other queues or spins next; two Sets with a Wait(0)
 * by the signaller between them. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, A, 1, T_TIMED); Block(0, A, A, 1, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; Block(1, A, A, 1, T_FOREVER); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Test(2, A); Signal(2, A); done[2] = 1 }
#elif CONFIG == 12
/* maximum: a timed wait for any of an automatic-reset event and a
 * semaphore of maximum 1, one Set and two Releases: the second Release may
 * find the count at its maximum while the waiter holds the semaphore's lock
 * (entering, leaving or timing out), and must then be refused through the
 * lock. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, B, 2, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; Signal(1, A); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, B); Signal(2, B); done[2] = 1 }
#elif CONFIG == 13
/* poll-single: single waits on an automatic-reset event and a semaphore of
 * maximum 1, both pollable from the start, so that every Set, Release,
 * Reset and take goes through the lock and the descriptor follows each: a
 * timed and an infinite wait on the event, a Set, a Reset after it and a
 * Wait(0) by the signaller, then a Release for the timed wait's second
 * wait. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1); Pollable(A); Pollable(B) }
proctype T0() { LOCALS; Block(0, A, A, 1, T_TIMED); Block(0, B, B, 1, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; Block(1, A, A, 1, T_FOREVER); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Reset(2, A); Test(2, A); Signal(2, B); done[2] = 1 }
#elif CONFIG == 14
/* poll-any: the programs of any with both objects pollable from the start,
 * and a second Release: a first look that finds an object available with
 * the lock free takes the lock and takes in Enter, a Wait(0) takes under
 * the lock, and a Release at the maximum is refused under the lock. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1); Pollable(A); Pollable(B) }
proctype T0() { LOCALS; Block(0, A, B, 2, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; Signal(1, A); Test(1, A); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, B); Signal(2, B); Block(2, B, B, 1, T_TIMED); done[2] = 1 }
#elif CONFIG == 15
/* poll-manual: a manual-reset event pollable from the start (and a
 * semaphore, never released): a timed single wait that may spin on the
 * event, an infinite wait for any of it and the semaphore, and the event's
 * Set (ReleaseAll) and Reset through the lock and a lock-free Wait(0). */
inline Setup() { Object(A, K_MANUAL, 0, 0); Object(B, K_SEM, 0, 1); Pollable(A); Pollable(B) }
proctype T0() { LOCALS; Block(0, A, A, 1, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; Block(1, A, B, 2, T_FOREVER); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Reset(2, A); Test(2, A); done[2] = 1 }
#elif CONFIG == 16
/* poll-become: a thread makes an automatic-reset event and a semaphore
 * pollable, then waits on the semaphore, while another sets, resets and
 * releases them and a third waits on the event (and may spin) and then
 * tests the semaphore: the lock-free Set, Release, Reset and takes race the
 * descriptor's creation. */
inline Setup() { Object(A, K_AUTO, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, A, 1, T_TIMED); Test(0, B); done[0] = 1 }
proctype T1() { LOCALS; MakePollable(1, A); MakePollable(1, B); Block(1, B, B, 1, T_TIMED); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Reset(2, A); Signal(2, B); done[2] = 1 }
#elif CONFIG == 17
/* poll-become-manual: the same race on a manual-reset event and a
 * semaphore of maximum 1, with a timed wait for any of them, a Wait(0) of
 * the event by the thread that made them pollable, and two Releases (the
 * second at the maximum, refused with or without the lock). */
inline Setup() { Object(A, K_MANUAL, 0, 0); Object(B, K_SEM, 0, 1) }
proctype T0() { LOCALS; Block(0, A, B, 2, T_TIMED); done[0] = 1 }
proctype T1() { LOCALS; MakePollable(1, A); MakePollable(1, B); Test(1, A); done[1] = 1 }
proctype T2() { LOCALS; Signal(2, A); Reset(2, A); Signal(2, B); Signal(2, B); done[2] = 1 }
#endif

init {
  atomic {
    Setup();
    run T0(); run T1(); run T2()
  }
}
