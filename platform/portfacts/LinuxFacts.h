// What the Linux look at a port shares between the sweep's ports and those
// outside COM1..COM8.
#pragma once

#include "PortFacts.h"
#include "serial_port.h"

#include <sys/types.h>

#include <string>

namespace portfacts {

// A name from the machine in Windows-1252, with no control characters.
std::string Ansi(const std::string &Utf8);

// The kind of device and the adapter's names, from /proc/tty/drivers and sysfs.
void ReadOrigin(dev_t Device, TPortFacts &Facts, const kernel32::MachineView &View);

// The ports outside COM1..COM8 of `prefix` (its dosdevices, else our own
// numbering) on the machine `View` looks at. Nothing is opened.
TOutsidePorts FindOutsidePorts(const std::filesystem::path &Prefix, const kernel32::MachineView &View);

}  // namespace portfacts
