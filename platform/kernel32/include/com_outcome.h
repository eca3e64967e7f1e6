// What the last CreateFileA of a COM name found, as the stand-in decided it:
// why the port was or was not claimed, the device behind the name, the link
// it came through and who holds it, in the program's own text. Kept so that
// a look of its own can tell why a port is what it is, without opening or
// scanning anything again; the adapter's names are sysfs's to add.
#pragma once

#include "PortOutcome.h"

#include <optional>

namespace kernel32 {

// The last attempt to open COM<number> in this process; nothing before the first.
std::optional<TPortFacts> LastComAttempt(unsigned number);

}  // namespace kernel32
