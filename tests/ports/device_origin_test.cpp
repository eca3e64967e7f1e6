// Which adapter or built-in port a device is, read from a sysfs tree the test lays out.
#include "LinuxFacts.h"
#include "device_origin.h"
#include "fake_sysfs.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using portfacts::DeviceOrigin;
using portfacts::ReadDeviceOrigin;
using testsupport::FakeSysfs;

namespace {

constexpr const char *UsbDevice = "pci0000:00/0000:00:14.0/usb1/1-2";

void UsbAdapter(const FakeSysfs &sys, const std::string &device, const char *vendor, const char *product)
{
    sys.Write(sys.Devices() / device / "idVendor", vendor);
    sys.Write(sys.Devices() / device / "idProduct", product);
}

}  // namespace

TEST(DeviceOrigin, TellsTheAdapterBuiltInPortOrNothing)
{
    FakeSysfs sys;
    // An adapter that names itself, below its interface and usb-serial port.
    UsbAdapter(sys, UsbDevice, "0403", "6001");
    sys.Write(sys.Devices() / UsbDevice / "manufacturer", "FTDI");
    sys.Write(sys.Devices() / UsbDevice / "product", "FT232R USB UART");
    sys.Write(sys.Devices() / UsbDevice / "serial", "A12345");
    sys.Tty(188, 0, std::string(UsbDevice) + "/1-2:1.0/ttyUSB0/tty/ttyUSB0");
    // An adapter without strings, straight below its interface.
    UsbAdapter(sys, "pci0000:00/0000:00:14.0/usb1/1-3", "067b", "2303");
    sys.Tty(166, 0, "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/tty/ttyACM0");
    // A UART on the main board, and a virtual console.
    sys.Tty(4, 64, "pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0");
    sys.Tty(4, 1, "virtual/tty/tty1");

    struct Case {
        const char *what;
        unsigned major, minor;
        DeviceOrigin::Kind kind;
        const char *vendor, *productId, *manufacturer, *product, *serial;
    };
    for (const Case &c : {
             Case{"an adapter that names itself", 188, 0, DeviceOrigin::Kind::Usb, "0403", "6001", "FTDI",
                  "FT232R USB UART", "A12345"},
             Case{"an adapter without strings", 166, 0, DeviceOrigin::Kind::Usb, "067b", "2303", "", "", ""},
             Case{"a port on the main board", 4, 64, DeviceOrigin::Kind::BuiltIn, "", "", "", "", ""},
             Case{"a virtual console", 4, 1, DeviceOrigin::Kind::Unknown, "", "", "", "", ""},
             Case{"a pseudo-terminal (sysfs has none)", 136, 3, DeviceOrigin::Kind::Unknown, "", "", "", "", ""},
         }) {
        SCOPED_TRACE(c.what);
        const DeviceOrigin origin = ReadDeviceOrigin(makedev(c.major, c.minor), sys.CharDevices());
        EXPECT_EQ(origin.kind, c.kind);
        EXPECT_EQ(origin.vendorId, c.vendor);
        EXPECT_EQ(origin.productId, c.productId);
        EXPECT_EQ(origin.manufacturer, c.manufacturer);
        EXPECT_EQ(origin.product, c.product);
        EXPECT_EQ(origin.serial, c.serial);
    }
}

TEST(DeviceOrigin, AnAdaptersOwnNamesCannotBreakALine)
{
    FakeSysfs sys;
    UsbAdapter(sys, UsbDevice, "04x3", "60011");
    sys.Write(sys.Devices() / UsbDevice / "manufacturer", "Evil\x1b[2J\tCorp  ");
    std::string umlauts;
    for (int i = 0; i < 130; ++i)
        umlauts += "\xC3\xBC";  // ü in UTF-8, as the kernel writes an adapter's strings
    sys.Write(sys.Devices() / UsbDevice / "product", umlauts);
    sys.Write(sys.Devices() / UsbDevice / "serial", "S1\nCOM9 = vorhanden");
    sys.Tty(188, 0, std::string(UsbDevice) + "/1-2:1.0/ttyUSB0/tty/ttyUSB0");

    const DeviceOrigin origin = ReadDeviceOrigin(makedev(188, 0), sys.CharDevices());
    EXPECT_EQ(origin.kind, DeviceOrigin::Kind::Usb);
    EXPECT_EQ(origin.vendorId, "") << "ids are four hex digits or nothing";
    EXPECT_EQ(origin.productId, "");
    EXPECT_EQ(origin.manufacturer, "Evil[2JCorp");
    EXPECT_EQ(origin.product, umlauts.substr(0, 2 * 126)) << "cut after 126 characters, not inside one";
    EXPECT_EQ(origin.serial, "S1") << "only the first line counts";
}

TEST(DeviceOrigin, NothingIsKnownWithoutSysfs)
{
    const DeviceOrigin origin = ReadDeviceOrigin(makedev(188, 0), "/no/such/sys/dev/char");
    EXPECT_EQ(origin.kind, DeviceOrigin::Kind::Unknown);
}

TEST(DeviceOrigin, ThisMachinesPseudoTerminalsAreNoAdapters)
{
    // Read from the real /sys without opening anything.
    EXPECT_EQ(ReadDeviceOrigin(makedev(136, 0), "/sys/dev/char").kind, DeviceOrigin::Kind::Unknown);
    EXPECT_EQ(ReadDeviceOrigin(makedev(5, 2), "/sys/dev/char").kind, DeviceOrigin::Kind::Unknown)
        << "/dev/ptmx is one of the kernel's virtual devices";
}

// The suggested command names the adapter's by-id link only where the
// window's code page holds that name as it is.
TEST(OutsidePorts, ABadlyShownByIdNameGivesWayToTheDevice)
{
    struct Case {
        const char *stableName;
        std::string expected;
    };
    const Case cases[] = {
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0"},
        {"/dev/serial/by-id/usb-M\xC3\xBCller_Messtechnik-if00", "/dev/serial/by-id/usb-M\xFCller_Messtechnik-if00"},
        {"/dev/serial/by-id/usb-\xE6\x97\xA5\xE6\x9C\xAC-if00", ""},  // not in Windows-1252: would read "??"
        {"/dev/serial/by-id/usb-a\nb-if00", ""},                        // a control character would be dropped
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stableName);
        kernel32::OutsideDevices found;
        kernel32::OutsideDevice device;
        device.number = 33;
        device.device = "/dev/ttyUSB0";
        device.stableName = c.stableName;
        found.devices.push_back(device);
        const TOutsidePorts ports = portfacts::OutsidePortsOf(found, "/no/such/sys/dev/char");
        ASSERT_EQ(ports.Ports.size(), 1u);
        EXPECT_EQ(ports.Ports[0].StableName, c.expected);
        EXPECT_EQ(ports.Ports[0].Facts.Device, "/dev/ttyUSB0");
    }
}
