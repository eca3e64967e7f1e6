// Serial ports outside COM1..COM8 on Linux: links of the prefix beyond com8,
// devices that no link names yet (with the number Wine gives them at its
// next start), or, without a prefix, our own numbering beyond 8. Only names,
// links and sysfs attributes are read; no port is opened or probed.
#include "LinuxFacts.h"

#include "com_names.h"
#include "tty_drivers.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const unsigned LastSwept = 8;

struct TNode {
    bool Present = false;
    dev_t Device = 0;
};

// The device a name leads to, found with stat: nothing is opened.
TNode NodeAt(const fs::path &Path)
{
    struct stat st;
    if (stat(Path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    return {true, st.st_rdev};
}

class TLook {
public:
    TLook(const fs::path &Prefix, const kernel32::MachineView &View)
        : FPrefix(Prefix), FView(View), FDrivers(kernel32::ReadTtyDrivers(View.ttyDrivers))
    {
    }

    // A serial terminal that may have hardware behind it.
    bool IsPort(const fs::path &Path) const
    {
        const TNode Node = NodeAt(Path);
        return Node.Present && kernel32::IsSerialTerminal(Node.Device, FDrivers) &&
               !kernel32::KnownWithoutHardware(Path, FView.charDevices);
    }

    TOutsidePort Port(unsigned Number, const fs::path &Path) const
    {
        TOutsidePort Port;
        Port.Number = Number;
        std::error_code Error;
        const fs::path Real = fs::canonical(Path, Error);
        Port.Facts.Device = portfacts::Ansi((Error ? Path : Real).string());
        const TNode Node = NodeAt(Path);
        portfacts::ReadOrigin(Node.Device, Port.Facts, FView);
        Port.StableName = StableName(Node.Device);
        return Port;
    }

    fs::path DosDevice(unsigned Number) const
    {
        return FPrefix / "dosdevices" / ("com" + std::to_string(Number));
    }

private:
    // udev's link that names the adapter by its own id, so that the number
    // stays with this adapter whatever port it is plugged into.
    std::string StableName(dev_t Device) const
    {
        std::error_code Error;
        for (fs::directory_iterator Entry(FView.devices / "serial" / "by-id", Error), End; !Error && Entry != End;
             Entry.increment(Error)) {
            const TNode Node = NodeAt(Entry->path());
            if (Node.Present && Node.Device == Device)
                return portfacts::Ansi(Entry->path().string());
        }
        return {};
    }

    fs::path FPrefix;
    kernel32::MachineView FView;
    std::vector<kernel32::TtyDriver> FDrivers;
};

// The links com9 .. com256 of the prefix, and the devices no link names yet.
void FromDosDevices(const TLook &Look, const fs::path &Prefix, const kernel32::MachineView &View,
                    TOutsidePorts &Found)
{
    std::set<dev_t> Linked;
    std::vector<unsigned> Numbers;
    std::error_code Error;
    for (fs::directory_iterator Entry(Prefix / "dosdevices", Error), End; !Error && Entry != End;
         Entry.increment(Error)) {
        const auto Number = kernel32::ParseComName(Entry->path().filename().string());
        if (!Number)
            continue;
        if (const TNode Node = NodeAt(Entry->path()); Node.Present)
            Linked.insert(Node.Device);
        Numbers.push_back(*Number);
    }
    std::sort(Numbers.begin(), Numbers.end());
    for (unsigned Number : Numbers)
        if (Number > LastSwept && Look.IsPort(Look.DosDevice(Number)))
            Found.Ports.push_back(Look.Port(Number, Look.DosDevice(Number)));

    const std::vector<fs::path> Order = kernel32::WineOrder(View.devices);
    const std::vector<unsigned> Next = kernel32::NextStartNumbers(Prefix, Order);
    for (std::size_t i = 0; i < Order.size(); ++i) {
        const TNode Node = NodeAt(Order[i]);
        if (!Node.Present || Linked.count(Node.Device) || !kernel32::CanBeAPort(Order[i], View.charDevices) ||
            !Look.IsPort(Order[i]))
            continue;
        TOutsidePort Port = Look.Port(0, Order[i]);
        Port.NextNumber = Next[i];
        Found.Ports.push_back(std::move(Port));
    }
    for (unsigned Number = 1; Number <= LastSwept; ++Number)
        if (!Look.IsPort(Look.DosDevice(Number)))
            Found.FreeNumbers.push_back(Number);
}

// Our own numbering beyond COM8; the numbers free in Wine's count, which
// the Ports key would take.
void FromNumbering(const TLook &Look, const kernel32::MachineView &View, TOutsidePorts &Found)
{
    const std::vector<fs::path> Order = kernel32::WineOrder(View.devices);
    unsigned Number = 0;
    for (const fs::path &Node : Order) {
        if (!kernel32::CanBeAPort(Node, View.charDevices))
            continue;
        if (++Number > LastSwept && Look.IsPort(Node))
            Found.Ports.push_back(Look.Port(Number, Node));
    }
    for (unsigned Wine = 1; Wine <= LastSwept; ++Wine)
        if (Wine > Order.size() || !Look.IsPort(Order[Wine - 1]))
            Found.FreeNumbers.push_back(Wine);
}

}  // namespace

namespace portfacts {

TOutsidePorts FindOutsidePorts(const fs::path &Prefix, const kernel32::MachineView &View)
{
    TOutsidePorts Found;
    Found.Renumbering = rnWinePorts;
    const TLook Look(Prefix, View);
    switch (kernel32::FindComTarget(1, Prefix, View.devices, View.charDevices).source) {
    case kernel32::ComSource::DosDevices:
        FromDosDevices(Look, Prefix, View, Found);
        break;
    case kernel32::ComSource::Numbering:
        FromNumbering(Look, View, Found);
        break;
    case kernel32::ComSource::Unsearchable:
        break;
    }
    return Found;
}

}  // namespace portfacts

TOutsidePorts GetOutsidePorts() { return portfacts::FindOutsidePorts(kernel32::WinePrefix(), kernel32::MachineView{}); }
