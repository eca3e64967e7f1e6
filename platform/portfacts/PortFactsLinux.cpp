// What the stand-in decided at the last attempt to open each COM name, with
// the names sysfs and the group database give. Nothing is opened and /proc
// is not scanned again: only the holders the sweep found are named.
#include "PortFacts.h"

#include "LinuxFacts.h"

#include "CodePage.h"
#include "char_devices.h"
#include "com_outcome.h"
#include "device_origin.h"
#include "MachineText.h"

#include <grp.h>

namespace portfacts {

// Names come from the machine (file names, a program's own name, an
// adapter's strings): no control character may break the line.
std::string Ansi(const std::string &Utf8) { return names::WithoutControlCharacters(Utf8ToAnsi(Utf8)); }

// sysfs first: it knows no pseudo-terminal, so a device it does not know
// is one when its driver says so.
void ReadOrigin(dev_t Device, bool PseudoTerminal, TPortFacts &Facts, const std::filesystem::path &CharDevices)
{
    const DeviceOrigin Origin = ReadDeviceOrigin(Device, CharDevices);
    switch (Origin.kind) {
    case DeviceOrigin::Kind::Usb:
        Facts.Kind = pkUsb;
        Facts.Product = Ansi(Origin.product);
        Facts.Manufacturer = Ansi(Origin.manufacturer);
        Facts.Serial = Ansi(Origin.serial);
        Facts.VendorId = Origin.vendorId;
        Facts.ProductId = Origin.productId;
        break;
    case DeviceOrigin::Kind::BuiltIn:
        Facts.Kind = pkBuiltIn;
        break;
    case DeviceOrigin::Kind::Unknown:
        if (PseudoTerminal)
            Facts.Kind = pkPseudoTerminal;
        break;
    }
}

}  // namespace portfacts

namespace {

using portfacts::Ansi;

std::string GroupName(gid_t Group)
{
    group Entry{}, *Found = nullptr;
    std::vector<char> Buffer(4096);
    if (getgrgid_r(Group, &Entry, Buffer.data(), Buffer.size(), &Found) != 0 || !Found)
        return {};
    return Ansi(Found->gr_name);
}

}  // namespace

TPortFacts GetPortFacts(unsigned Number)
{
    TPortFacts Facts;
    const std::optional<kernel32::ComAttemptOutcome> Attempt = kernel32::LastComAttempt(Number);
    if (!Attempt)
        return Facts;
    Facts.Outcome = Attempt->outcome;
    Facts.Device = Ansi(Attempt->device);
    Facts.Via = Ansi(Attempt->via);
    for (const kernel32::ComHolder &Holder : Attempt->holders)
        Facts.Holders.push_back({static_cast<int>(Holder.pid), Ansi(Holder.name)});
    Facts.OthersUnseen = Attempt->othersUnseen;
    if (Attempt->missingGroup)
        Facts.Group = GroupName(*Attempt->missingGroup);
    Facts.DeviceNumber = Attempt->deviceNumber;
    if (Attempt->deviceNumber != 0)
        portfacts::ReadOrigin(Attempt->deviceNumber, Attempt->pseudoTerminal, Facts, kernel32::CharDevicesInSysfs);
    return Facts;
}
