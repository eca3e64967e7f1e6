// What the Linux look at a port shares between the sweep's ports and those
// outside COM1..COM8.
#pragma once

#include "PortFacts.h"
#include "com_outside.h"

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace portfacts {

// A name from the machine in Windows-1252, with no control characters.
std::string Ansi(const std::string &Utf8);

// The kind of device and the adapter's names, from sysfs (`CharDevices`,
// /sys/dev/char); a device sysfs does not know is a pseudo-terminal when
// its driver says so.
void ReadOrigin(dev_t Device, bool PseudoTerminal, TPortFacts &Facts, const std::filesystem::path &CharDevices);

// The devices the stand-in found outside COM1..COM8, with their names.
TOutsidePorts OutsidePortsOf(const kernel32::OutsideDevices &Found, const std::filesystem::path &CharDevices);

}  // namespace portfacts
