// Which adapter or built-in port a device is, read from a sysfs tree the test lays out.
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
using portfacts::ReadDeviceOrigin;
using testsupport::FakeSysfs;

namespace {

// sysfs path of the USB device that the first adapter's tty node sits below; its id and string
// files are written here.
constexpr const char *UsbDevice = "pci0000:00/0000:00:14.0/usb1/1-2";

// Reads into fresh facts, so any field the reader does not fill stays empty; charDevices takes the
// place of /sys/dev/char.
TPortFacts OriginOf(dev_t device, const fs::path &charDevices)
{
    TPortFacts facts;
    ReadDeviceOrigin(device, charDevices, facts);
    return facts;
}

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
    // ttyUSB0's node lies under the interface and a usb-serial port directory, while ttyACM0 below
    // sits directly under its interface; both must yield their device's ids.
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
        TPortKind kind;
        const char *vendor, *productId, *manufacturer, *product, *serial;
    };
    for (const Case &c : {
             Case{"an adapter that names itself", 188, 0, pkUsb, "0403", "6001", "FTDI",
                  "FT232R USB UART", "A12345"},
             Case{"an adapter without strings", 166, 0, pkUsb, "067b", "2303", "", "", ""},
             Case{"a port on the main board", 4, 64, pkBuiltIn, "", "", "", "", ""},
             Case{"a virtual console", 4, 1, pkUnknown, "", "", "", "", ""},
             Case{"a pseudo-terminal (sysfs has none)", 136, 3, pkUnknown, "", "", "", "", ""},
         }) {
        SCOPED_TRACE(c.what);
        const TPortFacts origin = OriginOf(makedev(c.major, c.minor), sys.CharDevices());
        EXPECT_EQ(origin.Kind, c.kind);
        EXPECT_EQ(origin.VendorId, c.vendor);
        EXPECT_EQ(origin.ProductId, c.productId);
        EXPECT_EQ(origin.Manufacturer, c.manufacturer);
        EXPECT_EQ(origin.Product, c.product);
        EXPECT_EQ(origin.Serial, c.serial);
    }
}

TEST(DeviceOrigin, AnAdaptersOwnNamesCannotBreakALine)
{
    FakeSysfs sys;
    // "04x3" has a non-hex digit and "60011" five digits, so both ids must be dropped.
    UsbAdapter(sys, UsbDevice, "04x3", "60011");
    // The escape byte and the tab must be removed and the trailing spaces trimmed, leaving the
    // printable rest.
    sys.Write(sys.Devices() / UsbDevice / "manufacturer", "Evil\x1b[2J\tCorp  ");
    // 130 characters, 260 bytes of UTF-8; each must become one byte, and only the first 126 are
    // kept.
    std::string umlauts;
    for (int i = 0; i < 130; ++i)
        umlauts += "\xC3\xBC";  // ü in UTF-8, as the kernel writes an adapter's strings
    sys.Write(sys.Devices() / UsbDevice / "product", umlauts);
    sys.Write(sys.Devices() / UsbDevice / "serial", "S1\nCOM9 = vorhanden");
    sys.Tty(188, 0, std::string(UsbDevice) + "/1-2:1.0/ttyUSB0/tty/ttyUSB0");

    const TPortFacts origin = OriginOf(makedev(188, 0), sys.CharDevices());
    EXPECT_EQ(origin.Kind, pkUsb);
    EXPECT_EQ(origin.VendorId, "") << "ids are four hex digits or nothing";
    EXPECT_EQ(origin.ProductId, "");
    EXPECT_EQ(origin.Manufacturer, "Evil[2JCorp");
    EXPECT_EQ(origin.Product, std::string(126, '\xFC')) << "cut after 126 characters, not inside one, in Windows-1252";
    EXPECT_EQ(origin.Serial, "S1") << "only the first line counts";
}

TEST(DeviceOrigin, NothingIsKnownWithoutSysfs)
{
    // A missing sysfs directory is no error: the kind stays unknown.
    const TPortFacts origin = OriginOf(makedev(188, 0), "/no/such/sys/dev/char");
    EXPECT_EQ(origin.Kind, pkUnknown);
}

TEST(DeviceOrigin, ThisMachinesPseudoTerminalsAreNoAdapters)
{
    // Read from the real /sys without opening anything.
    EXPECT_EQ(OriginOf(makedev(136, 0), "/sys/dev/char").Kind, pkUnknown);
    EXPECT_EQ(OriginOf(makedev(5, 2), "/sys/dev/char").Kind, pkUnknown)
        << "/dev/ptmx is one of the kernel's virtual devices";
}
