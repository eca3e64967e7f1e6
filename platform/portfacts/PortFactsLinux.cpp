// What the stand-in decided at the last attempt to open each COM name and
// found outside COM1..COM8, with the adapter's names from sysfs. Nothing is
// opened and /proc is not scanned again: only the holders the sweep found
// are named.
#include "PortFacts.h"

#include "char_devices.h"
#include "com_outcome.h"
#include "com_outside.h"
#include "device_origin.h"

namespace {

void ReadAdapter(TPortFacts &Facts)
{
    if (Facts.DeviceNumber != 0)
        portfacts::ReadDeviceOrigin(static_cast<dev_t>(Facts.DeviceNumber), kernel32::CharDevicesInSysfs, Facts);
}

}  // namespace

TPortFacts GetPortFacts(unsigned Number)
{
    TPortFacts Facts = kernel32::LastComAttempt(Number).value_or(TPortFacts{});
    ReadAdapter(Facts);
    return Facts;
}

TOutsidePorts GetOutsidePorts()
{
    TOutsidePorts Found = kernel32::FindOutsidePorts();
    for (TOutsidePort &Port : Found.Ports)
        ReadAdapter(Port.Facts);
    return Found;
}
