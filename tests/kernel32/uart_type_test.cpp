// Which ttys have no hardware behind them: one rule for the claim (sysfs,
// then TIOCGSERIAL on the open port) and the numbering (sysfs alone).
// sysfs is a tree the test lays out, the nodes links to pseudo-terminals;
// what TIOCGSERIAL would answer on a real kernel is given with each case.
#include "com_names.h"
#include "fake_sysfs.h"
#include "pseudo_terminal.h"
#include "uart_type.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using namespace testsupport;
using kernel32::UartInSysfs;

namespace {

constexpr const char *UsbAdapter = "pci0000:00/0000:00:14.0/usb1/1-2";

TEST(UartType, OnlyASerialCoreUartCanBeWithoutHardware)
{
    struct Case {
        const char *what;
        const char *node;
        std::function<void(const FakeSysfs &, const fs::path &node)> layOut;  // nothing: no sysfs at all
        std::optional<int> kernelsType;  // TIOCGSERIAL's type on the open port, on a real kernel
        UartInSysfs sysfs;
        bool withoutHardware;
    };
    const Case cases[] = {
        {"a ttyS of type 0: an empty UART", "ttyS1",
         [](const FakeSysfs &sys, const fs::path &node) { sys.Uart(node, 1, 0); }, 0,
         UartInSysfs::WithoutHardware, true},
        {"a ttyS of type 4: a 16550A", "ttyS0",
         [](const FakeSysfs &sys, const fs::path &node) { sys.Uart(node, 0, 4); }, 4, UartInSysfs::WithHardware,
         false},
        {"a ttyS whose open port the kernel reports as type 0 meanwhile", "ttyS0",
         [](const FakeSysfs &sys, const fs::path &node) { sys.Uart(node, 0, 4); }, 0, UartInSysfs::WithHardware,
         true},
        {"a USB adapter, whose driver reports type 0 for every adapter", "ttyUSB0",
         [](const FakeSysfs &sys, const fs::path &node) {
             sys.UsbTty(node, UsbAdapter, "ttyUSB0", "0403", "6001");
         },
         0, UartInSysfs::NotAUart, false},
        {"a USB modem (cdc-acm), type 0 as well", "ttyACM0",
         [](const FakeSysfs &sys, const fs::path &node) {
             sys.UsbTty(node, UsbAdapter, "ttyACM0", "2341", "0043");
         },
         0, UartInSysfs::NotAUart, false},
        {"no sysfs: nothing to tell a UART by, so the kernel's type is not asked", "ttyS0", nullptr, 0,
         UartInSysfs::NotAUart, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceFolder devices;
        FakeSysfs sys;
        const fs::path node = devices.Terminal(c.node);
        const fs::path charDevices = c.layOut ? sys.CharDevices() : fs::path("/no/such/sys/dev/char");
        if (c.layOut)
            c.layOut(sys, node);
        struct stat st;
        ASSERT_EQ(stat(node.c_str(), &st), 0);

        // The claim: sysfs before the open, the kernel's type after it where it counts.
        const UartInSysfs sysfs = kernel32::ReadUartInSysfs(kernel32::TtyFolderOf(st.st_rdev, charDevices));
        EXPECT_EQ(sysfs, c.sysfs);
        const bool refusedBeforeOpen = kernel32::WithoutHardware(sysfs);
        const bool refusedAfterOpen =
            kernel32::AsksTheKernelsType(sysfs) && kernel32::WithoutHardware(sysfs, c.kernelsType);
        EXPECT_EQ(refusedBeforeOpen || refusedAfterOpen, c.withoutHardware);
        EXPECT_EQ(kernel32::AsksTheKernelsType(sysfs), sysfs == UartInSysfs::WithHardware)
            << "only a UART of the serial core is asked its type";

        // The numbering and the ports outside COM1..COM8 judge by sysfs alone.
        const bool emptyInSysfs = sysfs == UartInSysfs::WithoutHardware;
        EXPECT_EQ(kernel32::CanBeAPort(node, charDevices), !emptyInSysfs);
        EXPECT_EQ(kernel32::KnownWithoutHardware(node, charDevices), emptyInSysfs);
    }
}

}  // namespace
