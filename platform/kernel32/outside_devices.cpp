// Serial devices outside COM1..COM8: only names, links and sysfs attributes
// are read; no port is opened or probed, not even through O_PATH.
#include "outside_devices.h"

#include "CodePage.h"
#include "LinuxMachineText.h"
#include "com_names.h"
#include "tty_drivers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace kernel32 {

namespace {

constexpr unsigned LastSwept = 8;

// The character device a name leads to, found with stat: nothing is opened.
std::optional<dev_t> DeviceAt(const fs::path &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    return st.st_rdev;
}

// The by-id link only where Windows-1252 holds its name as it is: a command
// suggested with a '?' in place of a character would name another path, so
// the device's own name stands in for it then.
std::string ShownExactly(const std::string &utf8)
{
    const std::string name = names::AnsiMachineText(utf8);
    return AnsiToUtf8(name) == utf8 ? name : std::string();
}

class Look {
public:
    Look(const fs::path &prefix, const MachineView &view)
        : prefix_(prefix), view_(view), drivers_(ReadTtyDrivers(view.ttyDrivers))
    {
    }

    bool IsSerialTerminalAt(const fs::path &path) const
    {
        const auto device = DeviceAt(path);
        return device && IsSerialTerminal(*device, drivers_);
    }

    // A serial terminal that may have hardware behind it.
    bool IsPort(const fs::path &path) const
    {
        return IsSerialTerminalAt(path) && !KnownWithoutHardware(path, view_.charDevices);
    }

    TOutsidePort Port(unsigned number, const fs::path &path) const
    {
        TOutsidePort port;
        port.Number = number;
        std::error_code error;
        const fs::path real = fs::canonical(path, error);
        port.Facts.Device = names::AnsiMachineText((error ? path : real).string());
        const dev_t device = DeviceAt(path).value_or(0);
        port.Facts.DeviceNumber = device;
        // sysfs knows no pseudo-terminal: its driver tells.
        if (DriverType(device, drivers_) == "pty:slave")
            port.Facts.Kind = pkPseudoTerminal;
        port.StableName = ShownExactly(StableName(device));
        return port;
    }

    fs::path DosDevice(unsigned number) const { return prefix_ / "dosdevices" / ("com" + std::to_string(number)); }

private:
    // udev's link that names the adapter by its own id, so that the number
    // stays with this adapter whatever USB socket it is plugged into.
    std::string StableName(dev_t device) const
    {
        std::error_code error;
        for (fs::directory_iterator entry(view_.devices / "serial" / "by-id", error), end; !error && entry != end;
             entry.increment(error))
            if (DeviceAt(entry->path()) == device)
                return entry->path().string();
        return {};
    }

    fs::path prefix_;
    MachineView view_;
    std::vector<TtyDriver> drivers_;
};

// The links com9 .. com256 of the prefix, the devices no link names yet, and
// the numbers within COM1..COM8 that are free.
void FromDosDevices(const Look &look, const fs::path &prefix, const MachineView &view, TOutsidePorts &found)
{
    std::set<dev_t> linked;
    std::vector<unsigned> numbers;
    std::error_code error;
    for (fs::directory_iterator entry(prefix / "dosdevices", error), end; !error && entry != end;
         entry.increment(error)) {
        const auto number = ParseComName(entry->path().filename().string());
        if (!number)
            continue;
        if (const auto device = DeviceAt(entry->path()))
            linked.insert(*device);
        numbers.push_back(*number);
    }
    std::sort(numbers.begin(), numbers.end());
    // Wine gives a raw node a number of its own beside the Ports key's name
    // for the same adapter: that one is the same device, and needs no advice.
    std::map<dev_t, unsigned> swept;
    for (unsigned number : numbers)
        if (const auto device = number <= LastSwept ? DeviceAt(look.DosDevice(number)) : std::nullopt)
            swept.emplace(*device, number);
    for (unsigned number : numbers) {
        if (number <= LastSwept || !look.IsPort(look.DosDevice(number)))
            continue;
        TOutsidePort port = look.Port(number, look.DosDevice(number));
        if (const auto same = swept.find(static_cast<dev_t>(port.Facts.DeviceNumber)); same != swept.end())
            port.SameAs = same->second;
        found.Ports.push_back(std::move(port));
    }

    const std::set<unsigned> reserved = RegistryPortNumbers(prefix);
    const std::vector<fs::path> order = WineOrder(view.devices);
    const std::vector<unsigned> next = NextStartNumbers(reserved, order);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto device = DeviceAt(order[i]);
        if (!device || linked.count(*device) || !CanBeAPort(order[i], view.charDevices) ||
            !look.IsSerialTerminalAt(order[i]))
            continue;
        TOutsidePort port = look.Port(0, order[i]);
        port.NextNumber = next[i];
        found.Ports.push_back(std::move(port));
    }
    // A number the Ports key names is kept for its device, even while that
    // adapter is unplugged and its link leads nowhere; not for a UART
    // without hardware, as a prefix that pins COM1..COM8 to the ttyS nodes
    // names them: the key's value for it is free to be written over.
    const std::map<unsigned, std::string> kept = RegistryPorts(prefix);
    for (unsigned number = 1; number <= LastSwept; ++number) {
        const auto entry = kept.find(number);
        if (entry != kept.end() && !KnownWithoutHardware(entry->second, view.charDevices))
            continue;
        if (!look.IsPort(look.DosDevice(number)))
            found.FreeNumbers.push_back(number);
    }
}

// Our own numbering beyond COM8; the numbers free in Wine's count, which
// the Ports key would take.
void FromNumbering(const Look &look, const MachineView &view, TOutsidePorts &found)
{
    const std::vector<fs::path> order = WineOrder(view.devices);
    unsigned number = 0;
    for (const fs::path &node : order) {
        if (!CanBeAPort(node, view.charDevices))
            continue;
        if (++number > LastSwept && look.IsSerialTerminalAt(node))
            found.Ports.push_back(look.Port(number, node));
    }
    for (unsigned wine = 1; wine <= LastSwept; ++wine)
        if (wine > order.size() || !look.IsPort(order[wine - 1]))
            found.FreeNumbers.push_back(wine);
}

}  // namespace

TOutsidePorts FindOutsidePorts(const fs::path &prefix, const MachineView &view)
{
    TOutsidePorts found;
    found.Renumbering = rnWinePorts;
    const Look look(prefix, view);
    switch (FindComTarget(1, prefix, view.devices, view.charDevices).source) {
    case ComSource::DosDevices:
        FromDosDevices(look, prefix, view, found);
        break;
    case ComSource::Numbering:
        FromNumbering(look, view, found);
        break;
    case ComSource::Unsearchable:
    case ComSource::NoAnswer:
        break;
    }
    return found;
}

TOutsidePorts SerialPorts::Outside() const
{
    const fs::path prefix = WinePrefix();
    const MachineView view = view_;
    auto found = lookups_.Ask<TOutsidePorts>("ports outside COM1..COM8 in " + prefix.string(),
                                             [=] { return FindOutsidePorts(prefix, view); });
    TOutsidePorts outside = found ? std::move(*found) : TOutsidePorts{};
    // A command the user is told to run must reach the prefix looked at.
    if (const char *variable = std::getenv("WINEPREFIX"); variable && *variable)
        outside.WinePrefix = names::AnsiMachineText(variable);
    return outside;
}

}  // namespace kernel32
