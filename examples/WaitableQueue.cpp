// SPDX-License-Identifier: Apache-2.0
// Waitable objects and the pointer list: a queue between two threads.

#include <KelvoBaseLib/KelvoBaseLib.h>

#include <thread>

using namespace KelvoBaseLib;

int main() {
  ListVoidPtr queue;  // guarded by gate
  Gate gate;
  Semaphore queued(0, 1000);  // counts the items in the queue
  Event stop(true);           // manual reset: stays set once set
  int items[3] = {1, 2, 3};

  std::thread producer([&] {
    for (int& item : items) {
      LockScope hold(gate);
      if (queue.PushBack(&item).IsOK()) (void)queued.Release();
    }
    (void)stop.Set();
  });
  int sum = 0;
  while (sum < 6) {
    if (queued.Wait_ms(100).IsOK()) {  // TIMEOUT when nothing came in time
      LockScope hold(gate);
      sum += *static_cast<int*>(queue.PopFront());
    }
  }
  producer.join();
  return stop.Wait_ms(0).IsOK() && sum == 6 ? 0 : 1;
}
