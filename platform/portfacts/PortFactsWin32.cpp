// The device behind a COM name (QueryDosDevice) and the Ports class's names
// for it (SetupAPI). Windows does not keep why an open failed. The COM names
// beyond COM8 come from the same places and SERIALCOMM; none is opened.
#include "PortFacts.h"

#include "ComName.h"
#include "MachineText.h"
#include "SerialOpen.h"

#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The Ports device class, {4d36e978-e325-11ce-bfc1-08002be10318}.
constexpr GUID PortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::string Ansi(const std::wstring &Wide)
{
    if (Wide.empty())
        return {};
    const int size = WideCharToMultiByte(1252, 0, Wide.c_str(), static_cast<int>(Wide.size()), nullptr, 0, "?", nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(1252, 0, Wide.c_str(), static_cast<int>(Wide.size()), text.data(), size, "?", nullptr);
    return names::WithoutControlCharacters(text);
}

// "COM12" in any case gives 12; anything else 0.
unsigned ComNumber(const std::wstring &Name) { return names::ParseComName(std::wstring_view(Name)).value_or(0); }

// The device list of the Ports class, destroyed when done.
class TDeviceList {
public:
    TDeviceList() : FSet(SetupDiGetClassDevsW(&PortsClass, nullptr, nullptr, DIGCF_PRESENT)) {}
    ~TDeviceList()
    {
        if (FSet != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(FSet);
    }
    TDeviceList(const TDeviceList &) = delete;
    TDeviceList &operator=(const TDeviceList &) = delete;
    HDEVINFO Get() const { return FSet; }

private:
    HDEVINFO FSet;
};

std::wstring PortNameOf(HDEVINFO Set, SP_DEVINFO_DATA &Info)
{
    HKEY key = SetupDiOpenDevRegKey(Set, &Info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[64] = {};
    DWORD type = 0, size = sizeof name - sizeof name[0];
    const bool read = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(name), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_SZ;
    RegCloseKey(key);
    return read ? std::wstring(name) : std::wstring();
}

std::wstring Property(HDEVINFO Set, SP_DEVINFO_DATA &Info, DWORD Which)
{
    wchar_t text[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(Set, &Info, Which, &type, reinterpret_cast<BYTE *>(text),
                                           sizeof text - sizeof text[0], nullptr) ||
        type != REG_SZ)
        return {};
    return text;
}

// "USB\VID_0403&PID_6001\A12345": the ids, and the serial number when the
// adapter has one (Windows makes up an instance with '&' otherwise).
void ReadUsbInstance(const std::wstring &Instance, TPortFacts &Facts)
{
    if (Instance.compare(0, 4, L"USB\\") != 0)
        return;
    Facts.Kind = pkUsb;
    auto after = [&](const wchar_t *tag) -> std::string {
        const std::size_t at = Instance.find(tag);
        if (at == std::wstring::npos || at + 8 > Instance.size())
            return {};
        const std::wstring id = Instance.substr(at + 4, 4);
        for (wchar_t c : id)
            if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f')))
                return {};
        return Ansi(id);
    };
    Facts.VendorId = after(L"VID_");
    Facts.ProductId = after(L"PID_");
    const std::size_t last = Instance.rfind(L'\\');
    if (last != std::wstring::npos && Instance.find(L'&', last) == std::wstring::npos && last + 1 < Instance.size())
        Facts.Serial = Ansi(Instance.substr(last + 1));
}

void ReadPortsClass(const std::wstring &Com, TPortFacts &Facts)
{
    TDeviceList list;
    if (list.Get() == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(list.Get(), i, &info); ++i) {
        if (ComNumber(PortNameOf(list.Get(), info)) != ComNumber(Com))
            continue;
        Facts.Product = Ansi(Property(list.Get(), info, SPDRP_FRIENDLYNAME));
        Facts.Manufacturer = Ansi(Property(list.Get(), info, SPDRP_MFG));
        wchar_t instance[512] = {};
        if (SetupDiGetDeviceInstanceIdW(list.Get(), &info, instance, 511, nullptr))
            ReadUsbInstance(instance, Facts);
        if (Facts.Kind == pkUnknown)
            Facts.Kind = pkBuiltIn;
        return;
    }
}

// Every DOS device name of the system, from QueryDosDevice's list.
std::vector<std::wstring> DosDeviceNames()
{
    std::vector<wchar_t> names(16384);
    for (int tries = 0; tries < 6; ++tries) {
        const DWORD length = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
        if (length != 0) {
            std::vector<std::wstring> list;
            for (const wchar_t *name = names.data(); name < names.data() + length && *name; name += wcslen(name) + 1)
                list.emplace_back(name);
            return list;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        names.resize(names.size() * 4);
    }
    return {};
}

// The text values of a key of HKEY_LOCAL_MACHINE, each name with its value;
// none when the key cannot be read.
std::vector<std::pair<std::wstring, std::wstring>> KeyTexts(const wchar_t *Path)
{
    std::vector<std::pair<std::wstring, std::wstring>> texts;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return texts;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256], data[1024] = {};
        DWORD nameLength = 255, type = 0, size = sizeof data - sizeof data[0];
        const LONG result = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result == ERROR_SUCCESS && type == REG_SZ)
            texts.emplace_back(std::wstring(name, nameLength), data);
    }
    RegCloseKey(key);
    return texts;
}

// The COM names the serial drivers registered, with the device each names:
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM ("\Device\Serial13" = "COM14").
std::map<unsigned, std::wstring> SerialCommNames()
{
    std::map<unsigned, std::wstring> list;
    for (const auto &[device, com] : KeyTexts(L"HARDWARE\\DEVICEMAP\\SERIALCOMM"))
        if (const unsigned number = ComNumber(com))
            list.emplace(number, device);
    return list;
}

// Wine's own function, which Windows does not have: looked up, not
// imported, so that the program starts on Windows as before.
bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// What Wine's Ports key (HKLM\Software\Wine\Ports) keeps: each number with
// the Linux path it names, plugged in or not.
std::map<unsigned, std::wstring> WinePortsKey()
{
    std::map<unsigned, std::wstring> ports;
    for (const auto &[com, path] : KeyTexts(L"Software\\Wine\\Ports"))
        if (const unsigned number = ComNumber(com))
            ports.emplace(number, path);
    return ports;
}

// The Linux path behind COM<Number> under Wine, which its Ports key takes
// (QueryDosDevice names only "\Device\Serial11"): the key's own value, or
// the node Wine's count gave the number at its start: /dev/ttyS*, then
// ttyUSB*, then ttyACM*, each while present, skipping the numbers and the
// paths the key names. The nodes are looked at by name through Wine's Z:
// drive (the Linux root), never opened. Empty when there is none.
std::string WineLinuxPath(unsigned Number, const std::map<unsigned, std::wstring> &Key)
{
    if (const auto kept = Key.find(Number); kept != Key.end())
        return Ansi(kept->second);
    std::set<std::wstring> named;
    for (const auto &[number, path] : Key)
        named.insert(path);
    unsigned next = 0;
    for (const wchar_t *series : {L"ttyS", L"ttyUSB", L"ttyACM"})
        for (unsigned index = 0;; ++index) {
            const std::string digits = std::to_string(index);
            const std::wstring path = L"/dev/" + std::wstring(series) + std::wstring(digits.begin(), digits.end());
            std::wstring shown = L"Z:" + path;
            std::replace(shown.begin(), shown.end(), L'/', L'\\');
            if (GetFileAttributesW(shown.c_str()) == INVALID_FILE_ATTRIBUTES)
                break;
            if (named.count(path))
                continue;
            do
                ++next;
            while (Key.count(next));
            if (next == Number)
                return Ansi(path);
        }
    return {};
}

std::string EnvironmentText(const wchar_t *Name)
{
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(Name, value, 1023);
    return length > 0 && length < 1023 ? Ansi(value) : std::string();
}

std::vector<std::wstring> PortsClassNames()
{
    std::vector<std::wstring> list;
    TDeviceList devices;
    if (devices.Get() == INVALID_HANDLE_VALUE)
        return list;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices.Get(), i, &info); ++i)
        list.push_back(PortNameOf(devices.Get(), info));
    return list;
}

}  // namespace

TOutsidePorts GetOutsidePorts()
{
    TOutsidePorts found;
    const bool wine = UnderWine();
    const std::map<unsigned, std::wstring> key = wine ? WinePortsKey() : std::map<unsigned, std::wstring>();
    found.Renumbering = wine ? rnWinePorts : rnDeviceManager;
    std::set<unsigned> numbers;
    for (const auto &list : {DosDeviceNames(), PortsClassNames()})
        for (const std::wstring &name : list)
            if (const unsigned number = ComNumber(name))
                numbers.insert(number);
    const std::map<unsigned, std::wstring> serialComm = SerialCommNames();
    for (const auto &[number, device] : serialComm)
        numbers.insert(number);
    for (unsigned number : numbers) {
        if (number <= 8)
            continue;
        TOutsidePort port;
        port.Number = number;
        port.Facts = GetPortFacts(number);
        if (port.Facts.Outcome == poNoEntry)
            port.Facts.Outcome = poUnknown;
        // A name only the driver's entry knows is told by its device there.
        if (port.Facts.Device.empty() && serialComm.count(number))
            port.Facts.Device = Ansi(serialComm.at(number));
        if (wine)
            port.StableName = WineLinuxPath(number, key);
        found.Ports.push_back(port);
    }
    for (unsigned number = 1; number <= 8; ++number)
        if (!numbers.count(number) && !key.count(number))
            found.FreeNumbers.push_back(number);
    if (wine)
        found.WinePrefix = EnvironmentText(L"WINEPREFIX");
    return found;
}

TPortFacts GetPortFacts(unsigned Number)
{
    TPortFacts Facts;
    const std::string number = std::to_string(Number);
    const std::wstring com = L"COM" + std::wstring(number.begin(), number.end());
    wchar_t target[1024] = {};
    if (QueryDosDeviceW(com.c_str(), target, 1023) == 0) {
        Facts.Outcome = poNoEntry;
        return Facts;
    }
    Facts.Device = Ansi(target);
    // What opened was no serial port (under Wine, a Ports entry naming a
    // file): the probe closed it at once.
    if (LastSerialOpen(Number) == TSerialOpen::NotAPort) {
        Facts.Outcome = poNotAPort;
        return Facts;
    }
    ReadPortsClass(com, Facts);
    return Facts;
}
