// Where a serial device comes from, as sysfs tells: the USB adapter above a
// tty and the names it gives itself, or a port built into the machine. Only
// sysfs attribute files are read; the device itself is never opened.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace portfacts {

struct DeviceOrigin {
    enum class Kind { Unknown, Usb, BuiltIn };
    Kind kind = Kind::Unknown;
    // USB only; each empty when the adapter does not tell. The names come
    // from the adapter itself: control characters are dropped and each is
    // cut to what a USB string can hold.
    std::string vendorId, productId;  // four hex digits each
    std::string manufacturer, product, serial;
};

// `charDevices` is /sys/dev/char, or a tree a test lays out the same way
// (its grandparent stands for /sys). A device sysfs does not know, or one
// of the kernel's virtual devices (pseudo-terminals), is Unknown.
DeviceOrigin ReadDeviceOrigin(dev_t device, const std::filesystem::path &charDevices);

}  // namespace portfacts
