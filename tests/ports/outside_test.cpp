// What the button and the panel say beyond the fields: what changed since
// the sweep before, and the serial ports outside COM1..COM8 with what the
// user can do. Machines are laid out by the test; nothing is opened.
#include "LinuxFacts.h"
#include "details.h"
#include "outside.h"
#include "fake_sysfs.h"
#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::string Dash = " \x96 ";
const std::string Outside = "Au\xDF" "erhalb von COM1\x96" "COM8: ";
const std::string Unseen = " Programme unter Wine, die nur COM1\x96" "COM8 anbieten, sehen diesen Anschluss nicht.";

TEST(ChangeText, SaysWhatBecameAvailableAndWhatWentAway)
{
    auto sweep = [](std::initializer_list<int> green) {
        TSweepAnswers s;
        for (int i = 0; i < 8; ++i)
            s.Lines[i] = "COM" + std::to_string(i + 1) + " = /dev/x" + std::to_string(i);
        for (int i : green)
            s.Available[i - 1] = true;
        return s;
    };
    struct Case {
        const char *what;
        TSweepAnswers before, now;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing changed", sweep({1}), sweep({1}), "Unver\xE4ndert seit der letzten Diagnose"},
        {"the adapter came", sweep({1}), sweep({1, 2}), "Neu seit der letzten Diagnose: COM2 = /dev/x1"},
        {"two came", sweep({}), sweep({3, 5}), "Neu seit der letzten Diagnose: COM3 = /dev/x2; COM5 = /dev/x4"},
        {"one went", sweep({1, 5}), sweep({1}), "Seit der letzten Diagnose nicht mehr verf\xFCgbar: COM5 = /dev/x4"},
        {"one came, one went", sweep({5}), sweep({2}),
         "Neu seit der letzten Diagnose: COM2 = /dev/x1; nicht mehr verf\xFCgbar: COM5 = /dev/x4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChangeText(c.before, c.now), c.expected);
    }
    TSweepAnswers before = sweep({5}), now = sweep({});
    before.Lines[4] = "COM5 = /dev/ttyUSB0 \x96 FT232R USB UART";
    now.Lines[4] = "COM5 \x96 kein Eintrag";
    EXPECT_EQ(ChangeText(before, now), "Seit der letzten Diagnose nicht mehr verf\xFCgbar: COM5 = /dev/ttyUSB0 \x96 FT232R USB UART")
        << "a port that went is named as it was";
}

TOutsidePort Ftdi(unsigned number, unsigned next = 0)
{
    TOutsidePort p;
    p.Number = number;
    p.NextNumber = next;
    p.Facts.Device = "/dev/ttyUSB0";
    p.Facts.Kind = pkUsb;
    p.Facts.Product = "FT232R USB UART";
    p.Facts.Manufacturer = "FTDI";
    p.Facts.Serial = "A12345";
    p.StableName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0";
    return p;
}

TEST(OutsideText, NamesEachPortAndHowToGiveItANumberWithinCom1ToCom8)
{
    const std::string adapter = "/dev/ttyUSB0" + Dash + "FT232R USB UART, FTDI, Seriennummer A12345";
    const std::string command =
        "wine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM3 /d /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0";
    const std::string restart = "\nDanach Wine neu starten: wineserver -k";
    TOutsidePort noStableName = Ftdi(12);
    noStableName.StableName.clear();
    TOutsidePort strangeName = Ftdi(12);
    strangeName.StableName = "/dev/serial/by-id/usb-it's $(here)";
    TOutsidePort windows;
    windows.Number = 12;
    windows.Facts.Kind = pkUsb;
    windows.Facts.Product = "USB Serial Port (COM12)";
    windows.Facts.Manufacturer = "FTDI";
    TOutsidePort wine12;
    wine12.Number = 12;
    wine12.Facts.Device = "\\\\?\\unix/dev/pts/4";
    struct Case {
        const char *what;
        TOutsidePorts ports;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing outside", {rnWinePorts, {}, {3}}, ""},
        {"a link of the prefix beyond COM8", {rnWinePorts, {Ftdi(33)}, {3, 5}},
         Outside + "COM33 = " + adapter + "." + Unseen + " So wird er COM3:\n" + command + restart},
        {"a device no link names yet",
         {rnWinePorts, {Ftdi(0, 33)}, {3}},
         Outside + adapter + " hat in Wine noch keine COM-Nummer; beim n\xE4" "chsten Start von Wine wird es COM33." + Unseen +
             " So wird er COM3:\n" + command + restart},
        {"a device that Wine's next start puts within COM1..COM8", {rnWinePorts, {Ftdi(0, 2)}, {3}},
         Outside + adapter + " hat in Wine noch keine COM-Nummer; beim n\xE4" "chsten Start von Wine wird es COM2."},
        {"no number free", {rnWinePorts, {Ftdi(33)}, {}},
         Outside + "COM33 = " + adapter + "." + Unseen + " Keine der Nummern COM1\x96" "COM8 ist frei."},
        {"two ports take two numbers", {rnWinePorts, {Ftdi(33), noStableName}, {3, 6}},
         Outside + "COM33 = " + adapter + "." + Unseen + " So wird er COM3:\n" + command + "\n" + Outside + "COM12 = " +
             adapter + "." + Unseen + " So wird er COM6:\nwine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM6 /d /dev/ttyUSB0" +
             restart},
        {"a name the shell would read otherwise is quoted", {rnWinePorts, {strangeName}, {1}},
         Outside + "COM12 = " + adapter + "." + Unseen +
             " So wird er COM1:\nwine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM1 /d '/dev/serial/by-id/usb-it'\\''s $(here)'" +
             restart},
        {"Windows", {rnDeviceManager, {windows}, {3}},
         Outside + "COM12" + Dash + "USB Serial Port (COM12), FTDI.\nIm Ger\xE4te-Manager (Anschl\xFCsse, Eigenschaften, "
                   "Anschlusseinstellungen, Erweitert) l\xE4sst sich eine COM-Nummer von 1 bis 8 w\xE4hlen."},
        {"Windows under Wine: no Ports class", {rnDeviceManager, {wine12}, {}},
         Outside + "COM12 = \\\\?\\unix/dev/pts/4.\nIm Ger\xE4te-Manager (Anschl\xFCsse, Eigenschaften, "
                   "Anschlusseinstellungen, Erweitert) l\xE4sst sich eine COM-Nummer von 1 bis 8 w\xE4hlen."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OutsideText(c.ports), c.expected);
    }
}

// A machine's /dev and /sys, its devices links to pseudo-terminals.
class Machine {
public:
    Machine() { fs::create_directories(devices_.Root() / "serial/by-id"); }
    fs::path Node(const std::string &name)
    {
        ptys_.push_back(std::make_unique<PseudoTerminal>());
        const fs::path node = devices_.Root() / name;
        fs::create_symlink(ptys_.back()->SlavePath(), node);
        return node;
    }
    void Uarts(unsigned count, unsigned withHardware)
    {
        for (unsigned i = 0; i < count; ++i)
            sys.Uart(Node("ttyS" + std::to_string(i)), i, i < withHardware ? 4 : 0);
    }
    fs::path Adapter()
    {
        const fs::path node = Node("ttyUSB0");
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
    std::vector<std::unique_ptr<PseudoTerminal>> ptys_;
};

std::string Real(const fs::path &node) { return fs::canonical(node).string(); }

TEST(OutsidePorts, AStockPcsPrefixMadeByWineAndAnAdapterPluggedInSince)
{
    Machine machine;
    machine.Uarts(32, 1);
    WinePrefix prefix;
    for (int n = 1; n <= 32; ++n)
        prefix.Link(n, machine.Devices() / ("ttyS" + std::to_string(n - 1)));
    const fs::path adapter = machine.Adapter();

    const TOutsidePorts found = portfacts::FindOutsidePorts(prefix.Root(), machine.View());
    ASSERT_EQ(found.Ports.size(), 1u) << "UARTs without hardware are no ports";
    EXPECT_EQ(found.Ports[0].Number, 0u);
    EXPECT_EQ(found.Ports[0].NextNumber, 33u) << "Wine counts every ttyS node";
    EXPECT_EQ(found.Ports[0].Facts.Device, Real(adapter));
    EXPECT_EQ(found.Ports[0].StableName, (machine.Devices() / "serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0").string());
    EXPECT_EQ(found.FreeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8}));

    // Wine started again: the adapter is COM33.
    prefix.Link(33, adapter);
    const TOutsidePorts linked = portfacts::FindOutsidePorts(prefix.Root(), machine.View());
    ASSERT_EQ(linked.Ports.size(), 1u);
    EXPECT_EQ(linked.Ports[0].Number, 33u);
    EXPECT_EQ(linked.Ports[0].Facts.Kind, pkUsb) << "as sysfs tells";
    EXPECT_EQ(linked.Ports[0].Facts.Product, "FT232R USB UART");
}

TEST(OutsidePorts, WithoutAPrefixOurOwnNumbersBeyondCom8)
{
    Machine machine;
    machine.Uarts(32, 9);
    const fs::path adapter = machine.Adapter();
    const TOutsidePorts found = portfacts::FindOutsidePorts("/no/such/prefix", machine.View());
    ASSERT_EQ(found.Ports.size(), 2u);
    EXPECT_EQ(found.Ports[0].Number, 9u);
    EXPECT_EQ(found.Ports[0].Facts.Device, Real(machine.Devices() / "ttyS8"));
    EXPECT_EQ(found.Ports[1].Number, 10u);
    EXPECT_EQ(found.Ports[1].Facts.Device, Real(adapter));
    EXPECT_TRUE(found.FreeNumbers.empty());

    Machine stock;
    stock.Uarts(32, 1);
    stock.Adapter();
    const TOutsidePorts none = portfacts::FindOutsidePorts("/no/such/prefix", stock.View());
    EXPECT_TRUE(none.Ports.empty()) << "the adapter is COM2 on a stock PC";
    EXPECT_EQ(none.FreeNumbers, (std::vector<unsigned>{2, 3, 4, 5, 6, 7, 8})) << "free in Wine's count";
}

TEST(OutsidePorts, APrefixThatCannotBeSearchedNamesNone)
{
    Machine machine;
    machine.Uarts(1, 1);
    WinePrefix prefix;
    fs::remove(prefix.DosDevices());
    const int status = RunInChild([&] {
        chmod(prefix.Root().c_str(), 0700);
        if (geteuid() == 0 && setuid(65534) != 0)
            return 2;
        return portfacts::FindOutsidePorts(prefix.Root(), machine.View()).Ports.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
