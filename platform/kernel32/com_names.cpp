#include "com_names.h"

#include "ComName.h"
#include "uart_type.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace kernel32 {

namespace {
constexpr unsigned HighestComNumber = 256;

bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    return true;
}

enum class DosDevices { Present, Absent, Unknown };

DosDevices LookForDosDevices(const std::filesystem::path &prefix)
{
    if (prefix.empty())
        return DosDevices::Absent;
    struct stat st;
    if (stat((prefix / "dosdevices").c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? DosDevices::Present : DosDevices::Absent;
    return errno == ENOENT || errno == ENOTDIR ? DosDevices::Absent : DosDevices::Unknown;
}

bool Exists(const std::filesystem::path &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::filesystem::path &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The number Wine's mountmgr reads from a Ports value name: "COM" in any
// case, then what wcstol makes of the rest ("COM03" is 3), 1..255. A name
// longer than six characters does not fit its buffer.
std::optional<unsigned> PortsValueNumber(std::string_view name)
{
    if (name.size() < 4 || name.size() > 6 || !SameLetters(name.substr(0, 3), "COM"))
        return std::nullopt;
    const std::string rest(name.substr(3));
    const long number = std::strtol(rest.c_str(), nullptr, 10);
    if (number < 1 || number >= static_cast<long>(HighestComNumber))
        return std::nullopt;
    return static_cast<unsigned>(number);
}

// A string value of a Wine registry file as it stands between its quotes,
// with the file's escapes undone; nullopt for an escape a device path does
// not need (the value is then taken as unknown).
std::optional<std::string> RegistryString(std::string_view text)
{
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            return i + 1 == text.size() || text[i + 1] == '\r' ? std::optional(value) : std::nullopt;
        if (text[i] == '\\') {
            if (++i == text.size() || (text[i] != '\\' && text[i] != '"'))
                return std::nullopt;
        }
        value += text[i];
    }
    return std::nullopt;
}

// The string values of the [Software\\Wine\\Ports] section of a Wine
// registry file: "COM5"="/dev/ttyUSB0" gives 5 and its device. Only string
// values count, as only those make a port; a device that cannot be read
// back is kept empty.
std::map<unsigned, std::string> PortsSection(std::istream &in)
{
    std::map<unsigned, std::string> ports;
    // Key names are not case-sensitive; SameLetters compares with capitals.
    const std::string section = "[SOFTWARE\\\\WINE\\\\PORTS]";
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            inside = line.size() >= section.size() && SameLetters(line.substr(0, section.size()), section) &&
                     (line.size() == section.size() || line[section.size()] == ' ' || line[section.size()] == '\r');
            continue;
        }
        if (!inside || line.size() < 2 || line[0] != '"')
            continue;
        const std::size_t end = line.find('"', 1);
        if (end == std::string::npos || line.compare(end + 1, 2, "=\"") != 0)
            continue;
        if (auto number = PortsValueNumber(std::string_view(line).substr(1, end - 1)))
            ports[*number] = RegistryString(std::string_view(line).substr(end + 3)).value_or("");
    }
    return ports;
}

// The sysfs folder of a character node's tty, where sysfs has one.
std::optional<std::filesystem::path> TtyFolder(const struct stat &node, const std::filesystem::path &charDevices)
{
    if (!S_ISCHR(node.st_mode))
        return std::nullopt;
    std::filesystem::path tty = TtyFolderOf(node.st_rdev, charDevices);
    if (!IsFolder(tty))
        return std::nullopt;
    return tty;
}

}  // namespace

std::filesystem::path TtyFolderOf(dev_t device, const std::filesystem::path &charDevices)
{
    return charDevices / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
}

bool CanBeAPort(const std::filesystem::path &node, const std::filesystem::path &charDevices)
{
    struct stat st;
    if (stat(node.c_str(), &st) != 0)
        return false;
    if (!IsFolder(charDevices))
        return true;
    const auto tty = TtyFolder(st, charDevices);
    return tty && !WithoutHardware(ReadUartInSysfs(*tty));
}

bool KnownWithoutHardware(const std::filesystem::path &node, const std::filesystem::path &charDevices)
{
    struct stat st;
    if (stat(node.c_str(), &st) != 0)
        return false;
    const auto tty = TtyFolder(st, charDevices);
    return tty && WithoutHardware(ReadUartInSysfs(*tty));
}

std::vector<std::filesystem::path> WineOrder(const std::filesystem::path &devices)
{
    std::vector<std::filesystem::path> order;
    for (const char *series : {"ttyS", "ttyUSB", "ttyACM"}) {
        for (unsigned index = 0;; ++index) {
            std::filesystem::path device = devices / (series + std::to_string(index));
            if (!Exists(device))
                break;
            order.push_back(std::move(device));
        }
    }
    return order;
}

std::map<unsigned, std::string> RegistryPorts(const std::filesystem::path &prefix)
{
    if (prefix.empty())
        return {};
    std::ifstream in(prefix / "system.reg");
    return PortsSection(in);
}

std::set<unsigned> RegistryPortNumbers(const std::filesystem::path &prefix)
{
    std::set<unsigned> numbers;
    for (const auto &[number, device] : RegistryPorts(prefix))
        numbers.insert(number);
    return numbers;
}

std::vector<unsigned> NextStartNumbers(const std::set<unsigned> &taken,
                                       const std::vector<std::filesystem::path> &order)
{
    std::vector<unsigned> numbers;
    unsigned next = 1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        while (next <= HighestComNumber && taken.count(next))
            ++next;
        numbers.push_back(next <= HighestComNumber ? next++ : 0);
    }
    return numbers;
}

std::optional<unsigned> ParseComName(std::string_view name) { return names::ParseComName(name); }

std::filesystem::path WinePrefix()
{
    if (const char *prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return prefix;
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".wine";
    if (const passwd *user = getpwuid(getuid()); user && user->pw_dir)
        return std::filesystem::path(user->pw_dir) / ".wine";
    return {};
}

namespace {

// Our own count: the nodes of Wine's order that can have a port behind them.
std::optional<std::filesystem::path> NumberedDevice(unsigned number, const std::filesystem::path &devices,
                                                    const std::filesystem::path &charDevices)
{
    unsigned next = 0;
    for (const std::filesystem::path &node : WineOrder(devices))
        if (CanBeAPort(node, charDevices) && ++next == number)
            return node;
    return std::nullopt;
}

}  // namespace

ComTarget FindComTarget(unsigned number, const std::filesystem::path &prefix,
                        const std::filesystem::path &devices,
                        const std::filesystem::path &charDevices)
{
    switch (LookForDosDevices(prefix)) {
    case DosDevices::Present:
        return {ComSource::DosDevices, prefix / "dosdevices" / ("com" + std::to_string(number))};
    case DosDevices::Absent:
        return {ComSource::Numbering, NumberedDevice(number, devices, charDevices)};
    case DosDevices::Unknown:
        break;
    }
    return {ComSource::Unsearchable, std::nullopt};
}

}  // namespace kernel32
