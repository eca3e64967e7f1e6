// Whether a tty has hardware behind it. Only a UART of the kernel's serial
// core can be without: stock kernels make /dev/ttyS0 .. ttyS3 (or .. ttyS31)
// and let each of them open, UART or not, and such a UART has a `type` in
// sysfs (0, PORT_UNKNOWN, when nothing sits behind it). USB serial and
// cdc-acm drivers answer TIOCGSERIAL with type 0 for every adapter: they,
// and every other tty, are judged by the open and the claim alone.
#pragma once

#include <filesystem>
#include <optional>

namespace kernel32 {

enum class UartInSysfs {
    NotAUart,         // no sysfs folder, or one without a UART type: not the serial core's
    WithHardware,     // a serial-core UART whose type is not 0
    WithoutHardware,  // a serial-core UART of type 0
};

// What the sysfs folder of a tty (TtyFolderOf) tells of its UART.
UartInSysfs ReadUartInSysfs(const std::filesystem::path &tty);

// Whether TIOCGSERIAL's type is to be asked of the open port: only of a
// serial-core UART, as only its type says anything about the hardware.
bool AsksTheKernelsType(UartInSysfs sysfs);

// The one rule, for the numbering and the claim alike: no hardware behind a
// port only when it is a serial-core UART that sysfs, or TIOCGSERIAL on the
// open port (`kernelsType`, when asked), reports as of type 0.
bool WithoutHardware(UartInSysfs sysfs, std::optional<int> kernelsType = std::nullopt);

}  // namespace kernel32
