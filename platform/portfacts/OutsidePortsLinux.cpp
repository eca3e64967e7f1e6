// Serial ports outside COM1..COM8 on Linux, as the stand-in finds them, with
// the adapter's names from sysfs. Nothing is opened.
#include "LinuxFacts.h"

#include "com_outside.h"

TOutsidePorts portfacts::OutsidePortsOf(const kernel32::OutsideDevices &Found,
                                        const std::filesystem::path &CharDevices)
{
    TOutsidePorts Ports;
    Ports.Renumbering = rnWinePorts;
    for (const kernel32::OutsideDevice &Device : Found.devices) {
        TOutsidePort Port;
        Port.Number = Device.number;
        Port.NextNumber = Device.nextNumber;
        Port.Facts.Device = Ansi(Device.device);
        Port.StableName = Ansi(Device.stableName);
        ReadOrigin(Device.deviceNumber, Device.pseudoTerminal, Port.Facts, CharDevices);
        Ports.Ports.push_back(std::move(Port));
    }
    Ports.FreeNumbers = Found.freeNumbers;
    return Ports;
}

TOutsidePorts GetOutsidePorts() { return portfacts::OutsidePortsOf(kernel32::FindOutsideDevices(), "/sys/dev/char"); }
