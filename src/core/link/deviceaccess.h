#pragma once

// What to tell a user the system refused a device: the group to join when the device's group
// is one distributions keep for serial lines and USB adapters, else who owns the device, since
// joining any other group (root, tty, disk ...) would give away far more than one port.

#include <string>
#include <string_view>

namespace tessara::link {

// dialout, uucp and plugdev.
[[nodiscard]] bool isSerialDeviceGroup(std::string_view group);

// "permission denied: ..." for a device of this owner and group, refused to this user.
[[nodiscard]] std::string accessDeniedHint(std::string_view owner, std::string_view group, std::string_view user);

// The same for the device at path, with its owner and group as the system names them.
[[nodiscard]] std::string accessDeniedReason(const std::string& path);

} // namespace tessara::link
