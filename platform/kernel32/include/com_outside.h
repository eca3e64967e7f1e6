// The serial devices that no name COM1..COM8 reaches now, found without
// opening or probing any of them: links of the Wine prefix beyond com8,
// devices no link names yet, or, without a prefix, our own numbering beyond
// 8. Each with its device, number and kind; the adapter's names are sysfs's
// to add.
#pragma once

#include "PortOutcome.h"

namespace kernel32 {

// For this process's Wine prefix, /dev and /sys; renumbered through Wine's
// Ports key.
TOutsidePorts FindOutsidePorts();

}  // namespace kernel32
