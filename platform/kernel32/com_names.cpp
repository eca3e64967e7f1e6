#include "com_names.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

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

std::filesystem::path ComDevicePath(unsigned number, const std::filesystem::path &prefix)
{
    std::error_code ignored;
    if (!prefix.empty()) {
        std::filesystem::path dosdevices = prefix / "dosdevices";
        if (std::filesystem::is_directory(dosdevices, ignored))
            return dosdevices / ("com" + std::to_string(number));
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace kernel32
