/*
 * Probes COMn by opening it exclusively through one shared handle, closing whatever the previous
 * probe left open first.
 */
#include "tools.h"

#include <string>

HANDLE PortHandle = 0;

BOOL PortAvailable(const BYTE &Port)
{
    std::string DeviceName = "COM" + std::to_string(Port);

    CloseHandle(PortHandle);
    PortHandle = CreateFileA(DeviceName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL,
                             OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH, NULL);
    return PortHandle != INVALID_HANDLE_VALUE;
}
