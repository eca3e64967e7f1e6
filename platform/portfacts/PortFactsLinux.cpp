// What the stand-in kept of the last attempt to open each COM name, with what
// /proc/tty/drivers, sysfs and the holders' names tell. Nothing is opened
// and /proc is not scanned again: only the holders the sweep found are named.
#include "PortFacts.h"

#include "LinuxFacts.h"

#include "CodePage.h"
#include "com_attempts.h"
#include "device_origin.h"
#include "tty_drivers.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace portfacts {

// Names come from the machine (file names, a program's own name, an
// adapter's strings): no control character may break the line.
std::string Ansi(const std::string &Utf8)
{
    std::string Text = Utf8ToAnsi(Utf8);
    for (char &c : Text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return Text;
}

// sysfs first: it knows no pseudo-terminal, so only what it does not know
// is asked of /proc/tty/drivers.
void ReadOrigin(dev_t Device, TPortFacts &Facts, const kernel32::MachineView &View)
{
    const kernel32::DeviceOrigin Origin = kernel32::ReadDeviceOrigin(Device, View.charDevices);
    if (Origin.kind == kernel32::DeviceOrigin::Kind::Unknown &&
        kernel32::DriverType(Device, kernel32::ReadTtyDrivers(View.ttyDrivers)) == "pty:slave") {
        Facts.Kind = pkPseudoTerminal;
        return;
    }
    switch (Origin.kind) {
    case kernel32::DeviceOrigin::Kind::Usb:
        Facts.Kind = pkUsb;
        Facts.Product = Ansi(Origin.product);
        Facts.Manufacturer = Ansi(Origin.manufacturer);
        Facts.Serial = Ansi(Origin.serial);
        Facts.VendorId = Origin.vendorId;
        Facts.ProductId = Origin.productId;
        break;
    case kernel32::DeviceOrigin::Kind::BuiltIn:
        Facts.Kind = pkBuiltIn;
        break;
    case kernel32::DeviceOrigin::Kind::Unknown:
        break;
    }
}

}  // namespace portfacts

namespace {

using portfacts::Ansi;
using kernel32::ClaimReason;
using kernel32::ComSource;

bool InGroup(gid_t Group)
{
    if (getegid() == Group)
        return true;
    const int Count = getgroups(0, nullptr);
    std::vector<gid_t> Groups(static_cast<std::size_t>(Count > 0 ? Count : 0));
    if (Count > 0 && getgroups(Count, Groups.data()) == Count)
        for (gid_t Each : Groups)
            if (Each == Group)
                return true;
    return false;
}

std::string GroupName(gid_t Group)
{
    group Entry{}, *Found = nullptr;
    std::vector<char> Buffer(4096);
    if (getgrgid_r(Group, &Entry, Buffer.data(), Buffer.size(), &Found) != 0 || !Found)
        return {};
    return Ansi(Found->gr_name);
}

// The group that may open a device this user may not: only when the group
// could read and write it and the user is not in it (nor the owner, whose
// own bits count instead).
std::string MissingGroup(const kernel32::ClaimNote &Note)
{
    if ((Note.mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || geteuid() == Note.owner ||
        InGroup(Note.group))
        return {};
    return GroupName(Note.group);
}

TPortOutcome OutcomeOf(const kernel32::ComAttempt &Attempt)
{
    switch (Attempt.note.reason) {
    case ClaimReason::Claimed:
        return poOpened;
    case ClaimReason::Missing:
        // A dosdevices entry that is not there at all is no entry; one whose
        // link leads nowhere names a device that is missing.
        if (Attempt.target.source == ComSource::DosDevices && Attempt.note.nameError != 0)
            return poNoEntry;
        return poMissing;
    case ClaimReason::NotSerialTerminal:
        return poNotAPort;
    case ClaimReason::NoHardware:
        return poNoHardware;
    case ClaimReason::InUse:
        return poInUse;
    case ClaimReason::NotPermitted:
        // Refused before the name itself could be seen: the folder of COM
        // names may not be searched, whatever it holds.
        if (Attempt.target.source == ComSource::DosDevices &&
            (Attempt.note.nameError == EACCES || Attempt.note.nameError == EPERM))
            return poNoPrefix;
        return poNoAccess;
    case ClaimReason::LookFailed:
        return poLookFailed;
    case ClaimReason::OpenFailed:
        break;
    }
    return poFailed;
}

// The file the name led to; for links that lead nowhere, where they end,
// as the attempt found them.
std::string DeviceOf(const kernel32::ComAttempt &Attempt)
{
    // Our own numbering counts nodes by their names: the name is the device.
    if (Attempt.target.source == ComSource::Numbering)
        return Ansi(Attempt.target.path->string());
    return Ansi(Attempt.note.file);
}

}  // namespace

TPortFacts GetPortFacts(unsigned Number)
{
    TPortFacts Facts;
    const std::optional<kernel32::ComAttempt> Attempt = kernel32::LastComAttempt(Number);
    if (!Attempt)
        return Facts;
    if (Attempt->target.source == ComSource::Unsearchable) {
        Facts.Outcome = poNoPrefix;
        return Facts;
    }
    if (!Attempt->target.path) {
        Facts.Outcome = poNoEntry;
        return Facts;
    }
    Facts.Outcome = OutcomeOf(*Attempt);
    if (Facts.Outcome == poNoEntry || Facts.Outcome == poNoPrefix)
        return Facts;
    if (Attempt->target.source == ComSource::DosDevices)
        Facts.Via = "dosdevices/" + Ansi(Attempt->target.path->filename().string());
    Facts.Device = DeviceOf(*Attempt);
    const kernel32::ClaimNote &Note = Attempt->note;
    for (std::size_t i = 0; i < Note.holders.size(); ++i)
        Facts.Holders.push_back({static_cast<int>(Note.holders[i]),
                                 i < Note.holderNames.size() ? Ansi(Note.holderNames[i]) : std::string()});
    if (Facts.Outcome == poNoAccess)
        Facts.Group = MissingGroup(Attempt->note);
    if (Attempt->note.device != 0)
        portfacts::ReadOrigin(Attempt->note.device, Facts, kernel32::MachineView{});
    return Facts;
}
