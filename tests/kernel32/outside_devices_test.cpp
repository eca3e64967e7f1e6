// The serial devices outside COM1..COM8 on machines the test lays out:
// /dev as links to pseudo-terminals, sysfs a tree of its own. Nothing is opened.
#include "fake_sysfs.h"
#include "outside_devices.h"
#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// A machine's /dev and /sys, its devices links to pseudo-terminals.
class Machine {
public:
    Machine() { fs::create_directories(devices_.Root() / "serial/by-id"); }
    void Uarts(unsigned count, unsigned withHardware)
    {
        for (unsigned i = 0; i < count; ++i)
            sys.Uart(devices_.Terminal("ttyS" + std::to_string(i)), i, i < withHardware ? 4 : 0);
    }
    // An FTDI adapter, with udev's by-id link to it unless `byId` is empty.
    fs::path Adapter(const std::string &byId = "usb-FTDI_FT232R_USB_UART_A12345-if00-port0")
    {
        const fs::path node = devices_.Terminal("ttyUSB0");
        sys.UsbTty(node, "pci0000:00/0000:00:14.0/usb1/1-2", "ttyUSB0", "0403", "6001");
        sys.Write(sys.Devices() / "pci0000:00/0000:00:14.0/usb1/1-2/product", "FT232R USB UART");
        if (!byId.empty())
            fs::create_symlink("../../ttyUSB0", devices_.Root() / "serial/by-id" / byId);
        return node;
    }
    kernel32::MachineView View() const { return {devices_.Root(), "/proc/tty/drivers", sys.CharDevices()}; }
    fs::path Devices() const { return devices_.Root(); }

    FakeSysfs sys;

private:
    DeviceFolder devices_;
};

std::string Real(const fs::path &node) { return fs::canonical(node).string(); }

TEST(OutsideDevices, AStockPcsPrefixMadeByWineAndAnAdapterPluggedInSince)
{
    Machine machine;
    machine.Uarts(32, 1);
    WinePrefix prefix;
    for (int n = 1; n <= 32; ++n)
        prefix.Link(n, machine.Devices() / ("ttyS" + std::to_string(n - 1)));
    const fs::path adapter = machine.Adapter();

    const TOutsidePorts found = kernel32::FindOutsidePorts(prefix.Root(), machine.View());
    ASSERT_EQ(found.Ports.size(), 1u) << "UARTs without hardware are no ports";
    EXPECT_EQ(found.Ports[0].Number, 0u);
    EXPECT_EQ(found.Ports[0].NextNumber, 33u) << "Wine counts every ttyS node";
    EXPECT_EQ(found.Ports[0].Facts.Device, Real(adapter));
    EXPECT_EQ(found.Ports[0].StableName, (machine.Devices() / "serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0").string());
    EXPECT_EQ(found.FreeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8}));

    // Wine started again: the adapter is COM33.
    prefix.Link(33, adapter);
    const TOutsidePorts linked = kernel32::FindOutsidePorts(prefix.Root(), machine.View());
    ASSERT_EQ(linked.Ports.size(), 1u);
    EXPECT_EQ(linked.Ports[0].Number, 33u);
    EXPECT_EQ(linked.Ports[0].Facts.Kind, pkPseudoTerminal) << "the test's adapter is a pseudo-terminal";
    EXPECT_EQ(linked.Ports[0].SameAs, 0u);

    // The advice followed: the Ports key gives the adapter's by-id link COM2,
    // and Wine, started again, moves ttyS1.. on by one and gives the raw node
    // a number of its own as well.
    const fs::path byId = machine.Devices() / "serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0";
    std::ofstream(prefix.Root() / "system.reg") << "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\Ports] 1700000000\n"
                                                << "\"COM2\"=\"" << byId.string() << "\"\n";
    prefix.Link(2, byId);
    for (int n = 3; n <= 33; ++n)
        prefix.Link(n, machine.Devices() / ("ttyS" + std::to_string(n - 2)));
    prefix.Link(34, adapter);
    const TOutsidePorts after = kernel32::FindOutsidePorts(prefix.Root(), machine.View());
    ASSERT_EQ(after.Ports.size(), 1u);
    EXPECT_EQ(after.Ports[0].Number, 34u);
    EXPECT_EQ(after.Ports[0].SameAs, 2u) << "one device, whatever the path: no advice again";
    EXPECT_EQ(after.FreeNumbers, (std::vector<unsigned>{3, 4, 5, 6, 7, 8}));
}

// The user gave another adapter COM3 through the Ports key; it is unplugged,
// so Wine's link to it leads nowhere. COM3 is still not free for this one.
TEST(OutsideDevices, ANumberThePortsKeyKeepsForAnUnpluggedAdapterIsNotFree)
{
    Machine machine;
    machine.Uarts(2, 1);
    WinePrefix prefix;
    prefix.Link(1, machine.Devices() / "ttyS0");
    prefix.Link(2, machine.Devices() / "ttyS1");
    const fs::path other = machine.Devices() / "serial/by-id/usb-Prolific_PL2303-if00-port0";
    prefix.Link(3, other);
    std::ofstream(prefix.Root() / "system.reg") << "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\Ports] 1700000000\n"
                                                << "\"COM3\"=\"" << other.string() << "\"\n";
    machine.Adapter();

    const TOutsidePorts found = kernel32::FindOutsidePorts(prefix.Root(), machine.View());
    ASSERT_EQ(found.Ports.size(), 1u);
    EXPECT_EQ(found.Ports[0].NextNumber, 4u) << "the key takes COM3, ttyS0 and ttyS1 take COM1 and COM2";
    EXPECT_EQ(found.FreeNumbers, (std::vector<unsigned>{2, 4, 5, 6, 7, 8})) << "COM2 is a UART without hardware";
}

// A prefix that pins COM1..COM8 to ttyS0..ttyS7 before Wine's first start:
// Wine still numbers every node of its own count, the pinned ones again, from
// COM9 on (ttyS0 is COM9 too, the adapter COM41). The pinned UARTs without
// hardware keep no number from the advice.
TEST(OutsideDevices, APrefixPinnedToTheTtySNodesLeavesTheirEmptyUartsNumbersFree)
{
    Machine machine;
    machine.Uarts(32, 1);
    WinePrefix prefix;
    std::ofstream reg(prefix.Root() / "system.reg");
    reg << "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\Ports] 1700000000\n";
    for (int n = 1; n <= 8; ++n) {
        const fs::path node = machine.Devices() / ("ttyS" + std::to_string(n - 1));
        reg << "\"COM" << n << "\"=\"" << node.string() << "\"\n";
        prefix.Link(n, node);
    }
    reg.close();
    for (int n = 9; n <= 40; ++n)
        prefix.Link(n, machine.Devices() / ("ttyS" + std::to_string(n - 9)));
    const fs::path adapter = machine.Adapter();

    const TOutsidePorts plugged = kernel32::FindOutsidePorts(prefix.Root(), machine.View());
    ASSERT_EQ(plugged.Ports.size(), 2u);
    EXPECT_EQ(plugged.Ports[0].Number, 9u);
    EXPECT_EQ(plugged.Ports[0].SameAs, 1u) << "ttyS0's second number";
    EXPECT_EQ(plugged.Ports[1].Number, 0u);
    EXPECT_EQ(plugged.Ports[1].NextNumber, 41u) << "Wine counts the pinned nodes again";
    EXPECT_EQ(plugged.FreeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8}));

    prefix.Link(41, adapter);
    const TOutsidePorts linked = kernel32::FindOutsidePorts(prefix.Root(), machine.View());
    ASSERT_EQ(linked.Ports.size(), 2u);
    EXPECT_EQ(linked.Ports[1].Number, 41u);
    EXPECT_EQ(linked.Ports[1].SameAs, 0u);
    EXPECT_EQ(linked.FreeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8}));
}

TEST(OutsideDevices, WithoutAPrefixOurOwnNumbersBeyondCom8)
{
    Machine machine;
    machine.Uarts(32, 9);
    const fs::path adapter = machine.Adapter();
    const TOutsidePorts found = kernel32::FindOutsidePorts("/no/such/prefix", machine.View());
    ASSERT_EQ(found.Ports.size(), 2u);
    EXPECT_EQ(found.Ports[0].Number, 9u);
    EXPECT_EQ(found.Ports[0].Facts.Device, Real(machine.Devices() / "ttyS8"));
    EXPECT_EQ(found.Ports[1].Number, 10u);
    EXPECT_EQ(found.Ports[1].Facts.Device, Real(adapter));
    EXPECT_TRUE(found.FreeNumbers.empty());

    Machine stock;
    stock.Uarts(32, 1);
    stock.Adapter();
    const TOutsidePorts none = kernel32::FindOutsidePorts("/no/such/prefix", stock.View());
    EXPECT_TRUE(none.Ports.empty()) << "the adapter is COM2 on a stock PC";
    EXPECT_EQ(none.FreeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8})) << "free in Wine's count";
}

// The suggested command names the adapter's by-id link only where the
// window's code page holds that name as it is.
TEST(OutsideDevices, ABadlyShownByIdNameGivesWayToTheDevice)
{
    struct Case {
        const char *byId;
        std::string shown;  // the link's name as the command would give it; empty: not given
    };
    const Case cases[] = {
        {"usb-FTDI_FT232R_USB_UART_A12345-if00-port0", "usb-FTDI_FT232R_USB_UART_A12345-if00-port0"},
        {"usb-M\xC3\xBCller_Messtechnik-if00", "usb-M\xFCller_Messtechnik-if00"},
        {"usb-\xE6\x97\xA5\xE6\x9C\xAC-if00", ""},  // not in Windows-1252: would read "??"
        {"usb-a\nb-if00", ""},                        // a control character would be dropped
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.byId);
        Machine machine;
        WinePrefix prefix;
        const fs::path adapter = machine.Adapter(c.byId);
        prefix.Link(33, adapter);
        const TOutsidePorts found = kernel32::FindOutsidePorts(prefix.Root(), machine.View());
        ASSERT_EQ(found.Ports.size(), 1u);
        const std::string folder = (machine.Devices() / "serial/by-id").string() + "/";
        EXPECT_EQ(found.Ports[0].StableName, c.shown.empty() ? "" : folder + c.shown);
        EXPECT_EQ(found.Ports[0].Facts.Device, Real(adapter));
    }
}

TEST(OutsideDevices, APrefixThatCannotBeSearchedNamesNone)
{
    Machine machine;
    machine.Uarts(1, 1);
    WinePrefix prefix;
    fs::remove(prefix.DosDevices());
    const int status = RunInChild([&] {
        chmod(prefix.Root().c_str(), 0700);
        if (geteuid() == 0 && setuid(65534) != 0)
            return 2;
        return kernel32::FindOutsidePorts(prefix.Root(), machine.View()).Ports.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
