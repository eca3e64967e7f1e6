// Where a serial device comes from, as sysfs tells: the USB adapter above a
// tty and the names it gives itself, or a port built into the machine. Only
// sysfs attribute files are read; the device itself is never opened.
#pragma once

#include "PortOutcome.h"

#include <sys/types.h>

#include <filesystem>

namespace portfacts {

// Sets the Kind of `facts` (pkUsb, pkBuiltIn) and, for an adapter, its ids
// and names; each name empty when the adapter does not tell. The names come
// from the adapter itself: control characters are dropped and each is cut
// to what a USB string can hold. A device sysfs does not know, or one of the
// kernel's virtual devices (pseudo-terminals), leaves `facts` as it is.
// `charDevices` is /sys/dev/char, or a tree a test lays out the same way
// (its grandparent stands for /sys).
void ReadDeviceOrigin(dev_t device, const std::filesystem::path &charDevices, TPortFacts &facts);

}  // namespace portfacts
