// Who else has a character device open, found the way fuser finds it.
#pragma once

#include <sys/types.h>

namespace kernel32 {

// True when a process other than `self` has a descriptor on the character
// device `device`. Only links into /dev are followed, so a descriptor on a
// stalled network file system cannot make the scan hang. Processes of other
// users are visible only to root. Throws std::system_error when /proc cannot
// be read at all.
bool DeviceHeldByOtherProcess(dev_t device, pid_t self);

}  // namespace kernel32
