// SPDX-License-Identifier: Apache-2.0
#include <KelvoBaseLib/Shareable.h>

namespace KelvoBaseLib {

Notification::Notification(std::uint32_t notificationType,
                           std::uint32_t notificationValue)
    : type(notificationType), value(notificationValue) {}

Notification::~Notification() {}

std::uint32_t Notification::GetType() const { return type; }

}  // namespace KelvoBaseLib
