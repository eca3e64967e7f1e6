// Which character devices are serial terminals, as /proc/tty/drivers tells.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kernel32 {

struct TtyDriver {
    unsigned major = 0;
    unsigned firstMinor = 0;
    unsigned lastMinor = 0;
    std::string type;  // "serial", "pty:slave", "system:/dev/tty", "console", ...
};

// The drivers listed in the text of /proc/tty/drivers. A line is the driver's
// name, its node name, major number, minor or minor range ("64" or
// "0-1048575") and type; lines that do not read so are left out.
std::vector<TtyDriver> ParseTtyDrivers(std::string_view text);

// The drivers of this machine; none when the file cannot be read.
std::vector<TtyDriver> ReadTtyDrivers(const std::filesystem::path &file);
// The same, with `error` the errno of a read that failed, else 0: a list
// that could not be read is no list of a machine without serial ports.
std::vector<TtyDriver> ReadTtyDrivers(const std::filesystem::path &file, int &error);

// True when `device` belongs to a driver of type "serial" or "pty:slave":
// the only devices that may stand behind a COM port. Everything else
// (/dev/tty, /dev/console, /dev/ptmx, virtual consoles, non-terminals) is not.
bool IsSerialTerminal(dev_t device, const std::vector<TtyDriver> &drivers);

// The type of the driver that owns `device` ("serial", "pty:slave", ...);
// empty when none does.
std::string DriverType(dev_t device, const std::vector<TtyDriver> &drivers);

}  // namespace kernel32
