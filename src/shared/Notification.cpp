// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Shareable.h>

namespace KelvoBaseLib {

// Both numbers are stored as given, with no check on their range.
Notification::Notification(std::uint32_t notificationType,
                           std::uint32_t notificationValue) noexcept
    : type(notificationType), value(notificationValue) {}

// The body frees nothing, since the constructor only stores numbers.
Notification::~Notification() {}

std::uint32_t Notification::GetType() const noexcept { return type; }

}  // namespace KelvoBaseLib
