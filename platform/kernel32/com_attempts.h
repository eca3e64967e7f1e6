// What the last CreateFileA of each COM name found: where the name led and
// why the port was or was not claimed. Kept so that a look of its own can
// tell why a port is what it is, without opening or scanning anything again.
#pragma once

#include "com_names.h"
#include "serial_port.h"

#include <optional>

namespace kernel32 {

struct ComAttempt {
    ComTarget target;
    ClaimNote note;  // reason Missing when the name led to no path at all
};

// The last attempt to open COM<number> in this process; nothing before the first.
std::optional<ComAttempt> LastComAttempt(unsigned number);

}  // namespace kernel32
