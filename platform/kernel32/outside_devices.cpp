// Serial devices outside COM1..COM8: only names, links and sysfs attributes
// are read; no port is opened or probed, not even through O_PATH.
#include "outside_devices.h"

#include "com_names.h"
#include "tty_drivers.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace kernel32 {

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
    TLook(const fs::path &Prefix, const MachineView &View)
        : FPrefix(Prefix), FView(View), FDrivers(ReadTtyDrivers(View.ttyDrivers))
    {
    }

    // A serial terminal that may have hardware behind it.
    bool IsPort(const fs::path &Path) const
    {
        const TNode Node = NodeAt(Path);
        return Node.Present && IsSerialTerminal(Node.Device, FDrivers) &&
               !KnownWithoutHardware(Path, FView.charDevices);
    }

    OutsideDevice Port(unsigned Number, const fs::path &Path) const
    {
        OutsideDevice Port;
        Port.number = Number;
        std::error_code Error;
        const fs::path Real = fs::canonical(Path, Error);
        Port.device = (Error ? Path : Real).string();
        Port.deviceNumber = NodeAt(Path).Device;
        Port.pseudoTerminal = DriverType(Port.deviceNumber, FDrivers) == "pty:slave";
        Port.stableName = StableName(Port.deviceNumber);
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
                return Entry->path().string();
        }
        return {};
    }

    fs::path FPrefix;
    MachineView FView;
    std::vector<TtyDriver> FDrivers;
};

// The links com9 .. com256 of the prefix, and the devices no link names yet.
void FromDosDevices(const TLook &Look, const fs::path &Prefix, const MachineView &View, OutsideDevices &Found)
{
    std::set<dev_t> Linked;
    std::vector<unsigned> Numbers;
    std::error_code Error;
    for (fs::directory_iterator Entry(Prefix / "dosdevices", Error), End; !Error && Entry != End;
         Entry.increment(Error)) {
        const auto Number = ParseComName(Entry->path().filename().string());
        if (!Number)
            continue;
        if (const TNode Node = NodeAt(Entry->path()); Node.Present)
            Linked.insert(Node.Device);
        Numbers.push_back(*Number);
    }
    std::sort(Numbers.begin(), Numbers.end());
    for (unsigned Number : Numbers)
        if (Number > LastSwept && Look.IsPort(Look.DosDevice(Number)))
            Found.devices.push_back(Look.Port(Number, Look.DosDevice(Number)));

    const std::vector<fs::path> Order = WineOrder(View.devices);
    const std::vector<unsigned> Next = NextStartNumbers(Prefix, Order);
    for (std::size_t i = 0; i < Order.size(); ++i) {
        const TNode Node = NodeAt(Order[i]);
        if (!Node.Present || Linked.count(Node.Device) || !CanBeAPort(Order[i], View.charDevices) ||
            !Look.IsPort(Order[i]))
            continue;
        OutsideDevice Port = Look.Port(0, Order[i]);
        Port.nextNumber = Next[i];
        Found.devices.push_back(std::move(Port));
    }
    for (unsigned Number = 1; Number <= LastSwept; ++Number)
        if (!Look.IsPort(Look.DosDevice(Number)))
            Found.freeNumbers.push_back(Number);
}

// Our own numbering beyond COM8; the numbers free in Wine's count, which
// the Ports key would take.
void FromNumbering(const TLook &Look, const MachineView &View, OutsideDevices &Found)
{
    const std::vector<fs::path> Order = WineOrder(View.devices);
    unsigned Number = 0;
    for (const fs::path &Node : Order) {
        if (!CanBeAPort(Node, View.charDevices))
            continue;
        if (++Number > LastSwept && Look.IsPort(Node))
            Found.devices.push_back(Look.Port(Number, Node));
    }
    for (unsigned Wine = 1; Wine <= LastSwept; ++Wine)
        if (Wine > Order.size() || !Look.IsPort(Order[Wine - 1]))
            Found.freeNumbers.push_back(Wine);
}

}  // namespace

OutsideDevices FindOutsideDevices(const fs::path &Prefix, const MachineView &View)
{
    OutsideDevices Found;
    const TLook Look(Prefix, View);
    switch (FindComTarget(1, Prefix, View.devices, View.charDevices).source) {
    case ComSource::DosDevices:
        FromDosDevices(Look, Prefix, View, Found);
        break;
    case ComSource::Numbering:
        FromNumbering(Look, View, Found);
        break;
    case ComSource::Unsearchable:
    case ComSource::NoAnswer:
        break;
    }
    return Found;
}

OutsideDevices SerialPorts::Outside() const
{
    const fs::path prefix = WinePrefix();
    const MachineView view = view_;
    auto found = lookups_.Ask<OutsideDevices>("ports outside COM1..COM8 in " + prefix.string(),
                                              [=] { return FindOutsideDevices(prefix, view); });
    return found ? *found : OutsideDevices{};
}

}  // namespace kernel32
