#include <KelvoBaseLib/Shareable.h>

#include "platform/Platform.h"

namespace KelvoBaseLib {

Result MessageDstList::Push(const MessageDst& destination) {
  if (platform::AtomicRead(&count) >= CAPACITY) {
    return Result(Result::NO_MORE_ENTRY);
  }
  const std::int32_t held = platform::AtomicIncrement(&count);
  entries[held - 1] = destination;
  return Result(Result::OK);
}

void MessageDstList::CallAndPopFront(Message* message) {
  // The entry leaves the list before its handler runs, and a push from the
  // handler may overwrite its slot: call a copy, and touch nothing after.
  const MessageDst destination = entries[platform::AtomicDecrement(&count)];
  destination.Call(message);
}

}  // namespace KelvoBaseLib
