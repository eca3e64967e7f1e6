// Where sysfs keeps the machine's character devices: <major>:<minor> links
// to each device's folder. Tests lay out trees of the same shape elsewhere.
#pragma once

namespace kernel32 {

inline constexpr const char *CharDevicesInSysfs = "/sys/dev/char";

}  // namespace kernel32
