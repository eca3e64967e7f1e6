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
    fs::path Adapter()
    {
        const fs::path node = devices_.Terminal("ttyUSB0");
        sys.UsbTty(node, "pci0000:00/0000:00:14.0/usb1/1-2", "ttyUSB0", "0403", "6001");
        sys.Write(sys.Devices() / "pci0000:00/0000:00:14.0/usb1/1-2/product", "FT232R USB UART");
        fs::create_symlink("../../ttyUSB0", devices_.Root() / "serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0");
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

    const kernel32::OutsideDevices found = kernel32::FindOutsideDevices(prefix.Root(), machine.View());
    ASSERT_EQ(found.devices.size(), 1u) << "UARTs without hardware are no ports";
    EXPECT_EQ(found.devices[0].number, 0u);
    EXPECT_EQ(found.devices[0].nextNumber, 33u) << "Wine counts every ttyS node";
    EXPECT_EQ(found.devices[0].device, Real(adapter));
    EXPECT_EQ(found.devices[0].stableName, (machine.Devices() / "serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0").string());
    EXPECT_EQ(found.freeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8}));

    // Wine started again: the adapter is COM33.
    prefix.Link(33, adapter);
    const kernel32::OutsideDevices linked = kernel32::FindOutsideDevices(prefix.Root(), machine.View());
    ASSERT_EQ(linked.devices.size(), 1u);
    EXPECT_EQ(linked.devices[0].number, 33u);
    EXPECT_TRUE(linked.devices[0].pseudoTerminal) << "the test's adapter is a pseudo-terminal";
    EXPECT_EQ(linked.devices[0].sameAs, 0u);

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
    const kernel32::OutsideDevices after = kernel32::FindOutsideDevices(prefix.Root(), machine.View());
    ASSERT_EQ(after.devices.size(), 1u);
    EXPECT_EQ(after.devices[0].number, 34u);
    EXPECT_EQ(after.devices[0].sameAs, 2u) << "one device, whatever the path: no advice again";
    EXPECT_EQ(after.freeNumbers, (std::vector<unsigned>{3, 4, 5, 6, 7, 8}));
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

    const kernel32::OutsideDevices found = kernel32::FindOutsideDevices(prefix.Root(), machine.View());
    ASSERT_EQ(found.devices.size(), 1u);
    EXPECT_EQ(found.devices[0].nextNumber, 4u) << "the key takes COM3, ttyS0 and ttyS1 take COM1 and COM2";
    EXPECT_EQ(found.freeNumbers, (std::vector<unsigned>{2, 4, 5, 6, 7, 8})) << "COM2 is a UART without hardware";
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

    const kernel32::OutsideDevices plugged = kernel32::FindOutsideDevices(prefix.Root(), machine.View());
    ASSERT_EQ(plugged.devices.size(), 2u);
    EXPECT_EQ(plugged.devices[0].number, 9u);
    EXPECT_EQ(plugged.devices[0].sameAs, 1u) << "ttyS0's second number";
    EXPECT_EQ(plugged.devices[1].number, 0u);
    EXPECT_EQ(plugged.devices[1].nextNumber, 41u) << "Wine counts the pinned nodes again";
    EXPECT_EQ(plugged.freeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8}));

    prefix.Link(41, adapter);
    const kernel32::OutsideDevices linked = kernel32::FindOutsideDevices(prefix.Root(), machine.View());
    ASSERT_EQ(linked.devices.size(), 2u);
    EXPECT_EQ(linked.devices[1].number, 41u);
    EXPECT_EQ(linked.devices[1].sameAs, 0u);
    EXPECT_EQ(linked.freeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8}));
}

TEST(OutsideDevices, WithoutAPrefixOurOwnNumbersBeyondCom8)
{
    Machine machine;
    machine.Uarts(32, 9);
    const fs::path adapter = machine.Adapter();
    const kernel32::OutsideDevices found = kernel32::FindOutsideDevices("/no/such/prefix", machine.View());
    ASSERT_EQ(found.devices.size(), 2u);
    EXPECT_EQ(found.devices[0].number, 9u);
    EXPECT_EQ(found.devices[0].device, Real(machine.Devices() / "ttyS8"));
    EXPECT_EQ(found.devices[1].number, 10u);
    EXPECT_EQ(found.devices[1].device, Real(adapter));
    EXPECT_TRUE(found.freeNumbers.empty());

    Machine stock;
    stock.Uarts(32, 1);
    stock.Adapter();
    const kernel32::OutsideDevices none = kernel32::FindOutsideDevices("/no/such/prefix", stock.View());
    EXPECT_TRUE(none.devices.empty()) << "the adapter is COM2 on a stock PC";
    EXPECT_EQ(none.freeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8})) << "free in Wine's count";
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
        return kernel32::FindOutsideDevices(prefix.Root(), machine.View()).devices.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
