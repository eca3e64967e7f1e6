#include "device_origin.h"

#include "CodePage.h"
#include "MachineText.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace portfacts {

namespace {

namespace fs = std::filesystem;

// A USB string descriptor holds at most 126 UTF-16 units.
constexpr std::size_t MostCharacters = 126;

// The first line of a sysfs attribute as the program's text, without control
// characters (an adapter names itself: its strings must not break a line or
// a terminal).
std::string Attribute(const fs::path &file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    std::string clean;
    std::size_t characters = 0;
    for (unsigned char c : names::WithoutControlCharacters(line)) {
        const bool continuation = (c & 0xC0) == 0x80;
        if (!continuation && ++characters > MostCharacters)
            break;
        clean.push_back(static_cast<char>(c));
    }
    const auto last = clean.find_last_not_of(' ');
    clean.erase(last == std::string::npos ? 0 : last + 1);
    return Utf8ToAnsi(clean);
}

std::string HexId(const fs::path &file)
{
    std::string id = Attribute(file);
    const bool valid = id.size() == 4 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
                           return std::isxdigit(c) != 0;
                       });
    return valid ? id : std::string();
}

bool IsUsbDevice(const fs::path &folder)
{
    std::error_code error;
    return fs::is_regular_file(folder / "idVendor", error) && fs::is_regular_file(folder / "idProduct", error);
}

}  // namespace

void ReadDeviceOrigin(dev_t device, const fs::path &charDevices, TPortFacts &facts)
{
    std::error_code error;
    const fs::path entry = charDevices / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    const fs::path real = fs::canonical(entry, error);
    const fs::path sys = fs::canonical(charDevices / ".." / "..", error);
    if (real.empty() || sys.empty())
        return;
    const fs::path inside = real.lexically_relative(sys);
    if (inside.empty() || *inside.begin() != "devices")
        return;
    for (const fs::path &part : inside)
        if (part == "virtual")
            return;

    facts.Kind = pkBuiltIn;
    // The tty sits below the USB interface, which sits below the USB device.
    for (fs::path folder = real.parent_path(); folder != sys && folder.has_relative_path();
         folder = folder.parent_path()) {
        if (!IsUsbDevice(folder))
            continue;
        facts.Kind = pkUsb;
        facts.VendorId = HexId(folder / "idVendor");
        facts.ProductId = HexId(folder / "idProduct");
        facts.Manufacturer = Attribute(folder / "manufacturer");
        facts.Product = Attribute(folder / "product");
        facts.Serial = Attribute(folder / "serial");
        break;
    }
}

}  // namespace portfacts
