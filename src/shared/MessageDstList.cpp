// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Shareable.h>
#include <KelvoBaseLib/internal/AtomicCounter.h>

namespace KelvoBaseLib {

using shared_internal::AtomicDecrement;
using shared_internal::AtomicIncrement;
using shared_internal::AtomicRead;

Result MessageDstList::Push(const MessageDst& destination) noexcept {
  if (AtomicRead(&count) >= CAPACITY) {
    return Result(Result::NO_MORE_ENTRY);
  }
  const std::int32_t held = AtomicIncrement(&count);
  entries[held - 1] = destination;
  return Result(Result::OK);
}

void MessageDstList::CallAndPopFront(Message* message) {
  // Empty: there is no entry to call, and decrementing would leave the count
  // at -1, where the next push would write before the entries.
  if (AtomicRead(&count) <= 0) return;
  // The entry leaves the list before its handler runs, and a push from the
  // handler may overwrite its slot: call a copy, and touch nothing after.
  const MessageDst destination = entries[AtomicDecrement(&count)];
  destination.Call(message);
}

}  // namespace KelvoBaseLib
