#include "uart_type.h"

#include <fstream>

namespace kernel32 {

UartInSysfs ReadUartInSysfs(const std::filesystem::path &tty)
{
    std::ifstream type(tty / "type");
    if (!type)
        return UartInSysfs::NotAUart;
    int value = -1;
    // A type that cannot be read is no proof of an empty UART.
    return type >> value && value == 0 ? UartInSysfs::WithoutHardware : UartInSysfs::WithHardware;
}

bool AsksTheKernelsType(UartInSysfs sysfs) { return sysfs == UartInSysfs::WithHardware; }

bool WithoutHardware(UartInSysfs sysfs, std::optional<int> kernelsType)
{
    switch (sysfs) {
    case UartInSysfs::NotAUart:
        return false;
    case UartInSysfs::WithoutHardware:
        return true;
    case UartInSysfs::WithHardware:
        break;
    }
    return kernelsType == 0;
}

}  // namespace kernel32
