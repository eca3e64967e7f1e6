// Which device each COM number stands for: our own count without a prefix,
// Wine's next-start count for a device no link of the prefix names yet.
// Nodes are links to pseudo-terminals, sysfs a tree the test lays out (or
// none that can be read: then the nodes are plain files, only their names
// count); nothing is opened.
#include "com_names.h"
#include "fake_sysfs.h"
#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

constexpr const char *UsbHub = "pci0000:00/0000:00:14.0/usb1";

// Whether the machine's sysfs can be read; without it every node counts, as
// Wine counts them.
enum class Sysfs { Laid, Unreadable };

// A machine's /dev and /sys as the test wants them.
class Machine {
public:
    explicit Machine(Sysfs sysfs = Sysfs::Laid) : sysfs_(sysfs) {}

    // /dev/ttyS<index> with a UART behind it or without.
    void Uart(unsigned index, bool hardware)
    {
        const std::string name = "ttyS" + std::to_string(index);
        if (sysfs_ == Sysfs::Unreadable)
            devices_.Touch(name);
        else
            sys_.Uart(devices_.Terminal(name), index, hardware ? 4 : 0);
    }
    // The 32 ttyS nodes of a stock kernel; those in `withUart` have hardware.
    void StockUarts(std::initializer_list<unsigned> withUart)
    {
        for (unsigned index = 0; index < 32; ++index)
            Uart(index, std::find(withUart.begin(), withUart.end(), index) != withUart.end());
    }
    // A USB adapter's or modem's node ("ttyUSB0", "ttyACM0"), known to sysfs.
    void Adapter(const std::string &name)
    {
        if (sysfs_ == Sysfs::Unreadable) {
            devices_.Touch(name);
            return;
        }
        const std::string device = std::string(UsbHub) + "/1-" + std::to_string(++adapters_);
        sys_.UsbTty(devices_.Terminal(name), device, name, "0403", "6001");
    }
    // A node left behind: sysfs knows no tty of its number.
    void Stale(const std::string &name) { devices_.Terminal(name); }

    fs::path Devices() const { return devices_.Root(); }
    fs::path CharDevices() const { return sysfs_ == Sysfs::Laid ? sys_.CharDevices() : "/no/such/sys/dev/char"; }

private:
    Sysfs sysfs_;
    DeviceFolder devices_;
    FakeSysfs sys_;
    unsigned adapters_ = 0;
};

}  // namespace

TEST(ComNumbering, WithoutAPrefixOnlyPortsThatCanExistCount)
{
    struct Case {
        const char *what;
        std::vector<unsigned> uarts;          // of ttyS0..ttyS31, those with hardware; no sysfs: the ttyS nodes
        std::vector<const char *> adapters;   // ttyUSB*, ttyACM*
        std::vector<const char *> stale;      // nodes sysfs does not know
        std::vector<const char *> expected;   // COM1, COM2, ... in order; then nothing
        Sysfs sysfs = Sysfs::Laid;
    };
    const Case cases[] = {
        {"a stock PC: one UART of 32", {0}, {}, {}, {"ttyS0"}},
        {"a stock PC with an adapter plugged in: it is COM2", {0}, {"ttyUSB0"}, {}, {"ttyS0", "ttyUSB0"}},
        {"two UARTs, not the first two", {0, 4}, {"ttyUSB0"}, {}, {"ttyS0", "ttyS4", "ttyUSB0"}},
        {"no UART: the adapter is COM1", {}, {"ttyUSB0"}, {}, {"ttyUSB0"}},
        {"UARTs, then USB adapters, then modems", {1, 0}, {"ttyUSB0", "ttyUSB1", "ttyACM0"}, {},
         {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyACM0"}},
        {"a node sysfs does not know takes no number", {0}, {"ttyUSB1"}, {"ttyUSB0"}, {"ttyS0", "ttyUSB1"}},
        {"nothing with hardware", {}, {}, {}, {}},
        {"no sysfs: four UARTs, the adapter is COM5", {0, 1, 2, 3}, {"ttyUSB0"}, {},
         {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0"}, Sysfs::Unreadable},
        {"no sysfs: UARTs, then USB adapters, then modems", {0, 1}, {"ttyUSB0", "ttyUSB1", "ttyACM0"}, {},
         {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyACM0"}, Sysfs::Unreadable},
        {"no sysfs: a gap ends a series", {0, 2}, {"ttyACM1", "ttyACM0"}, {}, {"ttyS0", "ttyACM0", "ttyACM1"},
         Sysfs::Unreadable},
        {"no sysfs: an adapter alone is COM1", {}, {"ttyUSB0"}, {}, {"ttyUSB0"}, Sysfs::Unreadable},
        {"no sysfs: nothing there", {}, {}, {}, {}, Sysfs::Unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Machine machine(c.sysfs);
        if (c.sysfs == Sysfs::Laid)
            for (unsigned index = 0; index < 32; ++index)
                machine.Uart(index, std::find(c.uarts.begin(), c.uarts.end(), index) != c.uarts.end());
        else
            for (unsigned index : c.uarts)
                machine.Uart(index, true);
        for (const char *name : c.stale)
            machine.Stale(name);
        for (const char *name : c.adapters)
            machine.Adapter(name);
        // No dosdevices folder, either way: no prefix, or a prefix that is a file.
        for (const char *prefix : {"/no/such/prefix", "/etc/hostname"})
            for (unsigned number = 1; number <= 8; ++number) {
                SCOPED_TRACE("COM" + std::to_string(number) + " with prefix " + prefix);
                const auto path =
                    kernel32::FindComTarget(number, prefix, machine.Devices(), machine.CharDevices()).path;
                if (number <= c.expected.size())
                    EXPECT_EQ(path, machine.Devices() / c.expected[number - 1]);
                else
                    EXPECT_EQ(path, std::nullopt);
            }
    }
}

TEST(ComNumbering, EachSweepCountsAfresh)
{
    Machine machine;
    machine.StockUarts({0});
    EXPECT_EQ(kernel32::FindComTarget(2, "/no/such/prefix", machine.Devices(), machine.CharDevices()).path,
              std::nullopt);
    machine.Adapter("ttyUSB0");
    EXPECT_EQ(kernel32::FindComTarget(2, "/no/such/prefix", machine.Devices(), machine.CharDevices()).path,
              machine.Devices() / "ttyUSB0");
}

TEST(ComNumbering, WithAPrefixAnUnlinkedDeviceGetsWinesNextStartNumber)
{
    struct Case {
        const char *what;
        std::string ports;  // the lines of system.reg's Ports key; none: no system.reg
        unsigned uarts;     // ttyS0 .. ttyS<uarts - 1>, hardware or not: Wine counts each
        unsigned adapter;   // ttyUSB0's number at Wine's next start
    };
    const std::string pinned = [] {
        std::string lines;
        for (int n = 1; n <= 8; ++n)
            lines += "\"COM" + std::to_string(n) + "\"=\"/tmp/coms/com" + std::to_string(n) + "\"\n";
        return lines;
    }();
    const Case cases[] = {
        {"no registry: every ttyS node counts", "", 32, 33},
        {"COM1..COM8 pinned, one UART", pinned, 1, 10},
        {"a number the key takes moves the count on", "\"COM3\"=\"/dev/serial/by-id/usb-x\"\n", 32, 34},
        {"value names in any case", "\"com1\"=\"/tmp/a\"\n\"Com2\"=\"\"\n", 0, 3},
        {"other values are no ports", "\"COMX\"=\"/tmp/a\"\n\"LPT1\"=\"/tmp/b\"\n\"COM0\"=\"/tmp/c\"\n", 0, 1},
        // As Wine reads the names: the number after "COM" as wcstol reads it, up to COM255.
        {"a number written with a leading zero", "\"COM01\"=\"/tmp/a\"\n", 0, 2},
        {"COM256 and longer names are none", "\"COM256\"=\"/tmp/a\"\n\"COM0001\"=\"/tmp/b\"\n", 255, 256},
        {"only string values make ports",
         "\"COM1\"=dword:00000001\n\"COM2\"=str(2):\"/tmp/a\"\n\"COM3\"=hex:2f,00\n", 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceFolder devices;
        for (unsigned index = 0; index < c.uarts; ++index)
            devices.Touch("ttyS" + std::to_string(index));
        devices.Touch("ttyUSB0");
        WinePrefix prefix;
        if (!c.ports.empty())
            std::ofstream(prefix.Root() / "system.reg")
                << "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\Fonts] 1700000000\n\"COM7\"=\"x\"\n\n"
                << "[Software\\\\Wine\\\\Ports] 1700000000\n#time=1d\n" << c.ports
                << "\n[Software\\\\Wine\\\\Ports\\\\Other] 1700000000\n\"COM9\"=\"y\"\n";
        const auto order = kernel32::WineOrder(devices.Root());
        ASSERT_EQ(order.size(), c.uarts + 1);
        EXPECT_EQ(order.back(), devices.Root() / "ttyUSB0");
        EXPECT_EQ(kernel32::NextStartNumbers(kernel32::RegistryPortNumbers(prefix.Root()), order).back(), c.adapter);
    }
}
