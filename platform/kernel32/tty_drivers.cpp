/*
 * Turns the text of /proc/tty/drivers into records of major number, minor range and type, and
 * answers which driver owns a device number. ReadTtyDrivers reads the file whole and hands it to
 * ParseTtyDrivers, which splits it into lines and keeps those ParseLine can read. DriverType and
 * IsSerialTerminal match a device's major and minor against those ranges.
 */
#include "tty_drivers.h"

#include <sys/sysmacros.h>

#include <charconv>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace kernel32 {

namespace {

bool ReadNumber(std::string_view text, unsigned &number)
{
    const char *end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, number);
    // Only text that is all digits passes: "64x" or "" fails.
    return error == std::errc() && stop == end && !text.empty();
}

std::vector<std::string_view> Words(std::string_view line)
{
    // Runs of blanks and tabs separate words, so no word is ever empty.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        std::size_t stop = line.find_first_of(" \t", start);
        if (stop == std::string_view::npos)
            stop = line.size();
        words.push_back(line.substr(start, stop - start));
        at = stop;
    }
    return words;
}

// Read from the right: the kernel pads a driver's name, which may hold blanks.
bool ParseLine(std::string_view line, TtyDriver &driver)
{
    // Type is the last word, range the second last and major the third last. A blank inside the
    // name only adds words on the left. Example: "serial /dev/ttyS 4 64-111 serial" gives major 4,
    // minors 64..111, type "serial".
    const std::vector<std::string_view> words = Words(line);
    if (words.size() < 5)
        return false;
    const std::string_view range = words[words.size() - 2];
    if (!ReadNumber(words[words.size() - 3], driver.major))
        return false;
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) {
        if (!ReadNumber(range, driver.firstMinor))
            return false;
        driver.lastMinor = driver.firstMinor;
    } else if (!ReadNumber(range.substr(0, dash), driver.firstMinor) ||
               !ReadNumber(range.substr(dash + 1), driver.lastMinor) ||
               driver.lastMinor < driver.firstMinor) {
        // Reversed ranges such as "9-3" are rejected along with unreadable numbers.
        return false;
    }
    driver.type = words.back();
    return true;
}

}  // namespace

std::vector<TtyDriver> ParseTtyDrivers(std::string_view text)
{
    std::vector<TtyDriver> drivers;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline is taken whole and ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        TtyDriver driver;
        if (ParseLine(line, driver))
            drivers.push_back(std::move(driver));
    }
    return drivers;
}

std::vector<TtyDriver> ReadTtyDrivers(const std::filesystem::path &file)
{
    int error = 0;
    return ReadTtyDrivers(file, error);
}

std::vector<TtyDriver> ReadTtyDrivers(const std::filesystem::path &file, int &error)
{
    // Cleared so that an open failing without setting errno reports EIO instead of a stale value.
    errno = 0;
    std::ifstream in(file);
    if (!in) {
        error = errno != 0 ? errno : EIO;
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    // A stream error still returns whatever was parsed, with EIO telling the caller it may be
    // partial.
    error = in.bad() ? EIO : 0;
    return ParseTtyDrivers(text.str());
}

std::string DriverType(dev_t device, const std::vector<TtyDriver> &drivers)
{
    // The first driver whose range covers the device gives the type.
    for (const TtyDriver &driver : drivers)
        if (driver.major == ::major(device) && ::minor(device) >= driver.firstMinor &&
            ::minor(device) <= driver.lastMinor)
            return driver.type;
    return {};
}

bool IsSerialTerminal(dev_t device, const std::vector<TtyDriver> &drivers)
{
    const unsigned major = ::major(device);
    const unsigned minor = ::minor(device);
    bool serial = false;
    // Every covering driver is checked. One of another type makes the answer false even when a
    // serial driver also covers the device.
    for (const TtyDriver &driver : drivers) {
        if (driver.major != major || minor < driver.firstMinor || minor > driver.lastMinor)
            continue;
        if (driver.type != "serial" && driver.type != "pty:slave")
            return false;  // claimed by any other kind of driver too: not ours to open
        serial = true;
    }
    return serial;
}

}  // namespace kernel32
