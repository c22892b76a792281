#include <KelvoBaseLib/Shareable.h>

namespace KelvoBaseLib {

Dynamic::Dynamic() {}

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
