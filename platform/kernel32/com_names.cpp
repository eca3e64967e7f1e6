#include "com_names.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// The order in which Wine gives COM numbers to the devices it finds.
std::optional<std::filesystem::path> NumberedDevice(unsigned number,
                                                    const std::filesystem::path &devices)
{
    unsigned next = 1;
    for (const char *series : {"ttyS", "ttyUSB", "ttyACM"}) {
        for (unsigned index = 0;; ++index) {
            std::filesystem::path device = devices / (series + std::to_string(index));
            if (!Exists(device))
                break;
            if (next++ == number)
                return device;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<unsigned> ParseComName(std::string_view name)
{
    if (name.size() < 4 || name.size() > 6 || !SameLetters(name.substr(0, 3), "COM"))
        return std::nullopt;
    std::string_view digits = name.substr(3);
    if (digits.front() == '0')
        return std::nullopt;
    unsigned number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > HighestComNumber)
        return std::nullopt;
    return number;
}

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

ComTarget FindComTarget(unsigned number, const std::filesystem::path &prefix,
                        const std::filesystem::path &devices)
{
    switch (LookForDosDevices(prefix)) {
    case DosDevices::Present:
        return {ComSource::DosDevices, prefix / "dosdevices" / ("com" + std::to_string(number))};
    case DosDevices::Absent:
        return {ComSource::Numbering, NumberedDevice(number, devices)};
    case DosDevices::Unknown:
        break;
    }
    return {ComSource::Unsearchable, std::nullopt};
}

std::optional<std::filesystem::path> ComDevicePath(unsigned number,
                                                   const std::filesystem::path &prefix,
                                                   const std::filesystem::path &devices)
{
    return FindComTarget(number, prefix, devices).path;
}

}  // namespace kernel32
