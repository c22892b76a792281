// SPDX-License-Identifier: Apache-2.0
// Linux: one epoll loop waits for frames, a stop request and a timer at
// once, as a viewer's main loop does beside its sockets.

#include <KelvoBaseLib/KelvoBaseLib.h>

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <thread>

using namespace KelvoBaseLib;

int main() {
  Semaphore frameReady(0, 16);  // one count for each frame produced
  Event stop(true);             // manual reset: stays set once set
  int frames = -1;              // both descriptors belong to their objects
  int stopping = -1;
  if (!frameReady.GetPollDescriptor(&frames).IsOK() ||
      !stop.GetPollDescriptor(&stopping).IsOK()) {
    return 1;
  }
  const int ticks = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  const struct itimerspec every5ms = {{0, 5000000}, {0, 5000000}};
  const int loop = epoll_create1(EPOLL_CLOEXEC);
  if (ticks < 0 || timerfd_settime(ticks, 0, &every5ms, nullptr) != 0 ||
      loop < 0) {
    return 1;
  }
  for (int descriptor : {frames, stopping, ticks}) {
    struct epoll_event interest = {};
    interest.events = EPOLLIN;  // level-triggered: readable while available
    interest.data.fd = descriptor;
    if (epoll_ctl(loop, EPOLL_CTL_ADD, descriptor, &interest) != 0) return 1;
  }

  std::thread producer([&] {
    for (int i = 0; i < 100; ++i) {
      while (frameReady.Release()) std::this_thread::yield();  // true: full
    }
    (void)stop.Set();
  });
  int shown = 0;
  int timerTicks = 0;
  bool running = true;
  while (running) {
    struct epoll_event ready[3];
    const int count = epoll_wait(loop, ready, 3, 1000);
    for (int i = 0; i < count; ++i) {
      const int descriptor = ready[i].data.fd;
      if (descriptor == ticks) {
        std::uint64_t expirations = 0;
        if (read(ticks, &expirations, sizeof expirations) > 0) ++timerTicks;
      } else if (descriptor == stopping) {
        running = false;  // the frames made before the stop are shown below
      }
      // Polling takes nothing: take each frame as any waiter would. Another
      // thread may take one first; Wait_ms(0) then says so.
      while (frameReady.Wait_ms(0).IsOK()) ++shown;
    }
  }
  producer.join();
  close(loop);
  close(ticks);
  std::printf("%d frames shown, %d timer ticks\n", shown, timerTicks);
  return shown == 100 ? 0 : 1;
}
