// Serial ports outside COM1..COM8 on Linux, as the stand-in finds them, with
// the adapter's names from sysfs. Nothing is opened.
#include "LinuxFacts.h"

#include "CodePage.h"
#include "char_devices.h"
#include "com_outside.h"

namespace {

// The by-id link only where Windows-1252 holds its name as it is: a command
// suggested with a '?' in place of a character would name another path, so
// the device's own name stands in for it then.
std::string StableNameOf(const std::string &Utf8)
{
    const std::string Name = portfacts::Ansi(Utf8);
    return AnsiToUtf8(Name) == Utf8 ? Name : std::string();
}

}  // namespace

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
        Port.Facts.DeviceNumber = Device.deviceNumber;
        Port.StableName = StableNameOf(Device.stableName);
        Port.SameAs = Device.sameAs;
        ReadOrigin(Device.deviceNumber, Device.pseudoTerminal, Port.Facts, CharDevices);
        Ports.Ports.push_back(std::move(Port));
    }
    Ports.FreeNumbers = Found.freeNumbers;
    Ports.WinePrefix = Ansi(Found.winePrefix);
    return Ports;
}

TOutsidePorts GetOutsidePorts() { return portfacts::OutsidePortsOf(kernel32::FindOutsideDevices(), kernel32::CharDevicesInSysfs); }
