// SPDX-License-Identifier: Apache-2.0
// Test doubles for the shared-object tests: a Dynamic that counts its
// destructions and a handler whose behaviour each test scripts.

#ifndef KELVOBASELIB_TESTS_SHARED_SHAREDTESTOBJECTS_H_
#define KELVOBASELIB_TESTS_SHARED_SHAREDTESTOBJECTS_H_

#include <KelvoBaseLib/Shareable.h>

#include <cstdint>
#include <functional>

namespace kelvo_test {

// Adds one to a counter owned by the test when destroyed, so the count can
// be read after the object is gone.
class CountedDynamic : public KelvoBaseLib::Dynamic {
 public:
  explicit CountedDynamic(int* destructions) : destructions_(destructions) {}
  ~CountedDynamic() override { ++*destructions_; }

  // The object a last release describes in its message.
  static CountedDynamic* From(const KelvoBaseLib::Message* message) {
    return static_cast<CountedDynamic*>(
        static_cast<KelvoBaseLib::Dynamic*>(message->source));
  }

 private:
  int* destructions_;
};

// Counts its calls and runs the test's action, if any, on each.
class ScriptedHandler : public KelvoBaseLib::IMessageHandler {
 public:
  using Action = std::function<void(std::uintptr_t, KelvoBaseLib::Message*)>;

  void HandleMessage(std::uintptr_t context,
                     KelvoBaseLib::Message* message) override {
    ++calls;
    if (action) action(context, message);
  }

  int calls = 0;
  Action action;
};

}  // namespace kelvo_test

#endif  // KELVOBASELIB_TESTS_SHARED_SHAREDTESTOBJECTS_H_
