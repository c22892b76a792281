// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Shareable.h>

#include <cstddef>

namespace KelvoBaseLib {

static_assert(offsetof(Message, param1) ==
                  offsetof(Message, reserved) + 2 * sizeof(std::uint32_t),
              "a message's flag has a 32-bit word of its own");

Dynamic::Dynamic() noexcept {}

Dynamic::~Dynamic() {}

void Dynamic::OnRelease() {
  if (destinations.IsEmpty()) {
    Shareable::OnRelease();
    return;
  }
  // The handler now holds the one reference and may release the object
  // again, down to its destruction: nothing of it is touched after the
  // call. The message lives until the call returns (or throws).
  Message message(this, 0, 0, false);
  destinations.CallAndPopFront(&message);
}

}  // namespace KelvoBaseLib
