// What the button and the panel say beyond the fields: what changed since
// the sweep before, and the serial ports outside COM1..COM8 with what the
// user can do.
#include "outside.h"
#include "sweeps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Dash = " \x96 ";
const std::string Outside = "Au\xDF" "erhalb von COM1\x96" "COM8: ";
const std::string Unseen = " Programme unter Wine, die nur COM1\x96" "COM8 anbieten, sehen diesen Anschluss nicht.";
const std::string Restart = "Wine beenden, damit es die Nummern beim n\xE4" "chsten Start neu vergibt: ";
const std::string Adapter = "/dev/ttyUSB0" + Dash + "FT232R USB UART, FTDI, Seriennummer A12345";

struct SweepChange {
    const char *what;
    TSweepAnswers before, now;
    std::string expected;
};

template <std::size_t N>
void ExpectChangeTexts(const SweepChange (&cases)[N])
{
    for (const SweepChange &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChangeText(c.before, c.now), c.expected);
    }
}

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
    const SweepChange cases[] = {
        {"nothing changed", sweep({1}), sweep({1}), "Unver\xE4ndert seit der letzten Diagnose"},
        {"the adapter came", sweep({1}), sweep({1, 2}), "Neu seit der letzten Diagnose: COM2 = /dev/x1"},
        {"two came", sweep({}), sweep({3, 5}), "Neu seit der letzten Diagnose: COM3 = /dev/x2; COM5 = /dev/x4"},
        {"one went", sweep({1, 5}), sweep({1}), "Seit der letzten Diagnose nicht mehr verf\xFCgbar: COM5 = /dev/x4"},
        {"one came, one went", sweep({5}), sweep({2}),
         "Neu seit der letzten Diagnose: COM2 = /dev/x1; nicht mehr verf\xFCgbar: COM5 = /dev/x4"},
    };
    ExpectChangeTexts(cases);
    TSweepAnswers before = sweep({5}), now = sweep({});
    before.Lines[4] = "COM5 = /dev/ttyUSB0 \x96 FT232R USB UART";
    now.Lines[4] = "COM5 \x96 Nummer nicht vergeben";
    EXPECT_EQ(ChangeText(before, now), "Seit der letzten Diagnose nicht mehr verf\xFCgbar: COM5 = /dev/ttyUSB0 \x96 FT232R USB UART")
        << "a port that went is named as it was";
}

// Without a prefix the numbering follows the order of the nodes: an adapter
// plugged in as ttyUSB0 takes COM2 from a ttyACM0, which moves on to COM3.
// The news names the adapter, never the port that only moved.
TEST(ChangeText, KnowsAPortByItsDeviceWhenItsNumberMoves)
{
    auto sweep = [](std::initializer_list<std::pair<int, const char *>> green) {
        TSweepAnswers s;
        for (int i = 0; i < 8; ++i)
            s.Lines[i] = "COM" + std::to_string(i + 1) + Dash + "Nummer nicht vergeben";
        for (auto [number, device] : green) {
            s.Available[number - 1] = true;
            s.Devices[number - 1] = device;
            s.Lines[number - 1] = "COM" + std::to_string(number) + " = " + device;
        }
        return s;
    };
    const SweepChange cases[] = {
        {"an adapter plugged in ahead of another", sweep({{1, "/dev/ttyS0"}, {2, "/dev/ttyACM0"}}),
         sweep({{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}, {3, "/dev/ttyACM0"}}),
         "Neu seit der letzten Diagnose: COM2 = /dev/ttyUSB0; mit neuer Nummer: COM3 = /dev/ttyACM0 (bisher COM2)"},
        {"the adapter ahead unplugged", sweep({{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}, {3, "/dev/ttyACM0"}}),
         sweep({{1, "/dev/ttyS0"}, {2, "/dev/ttyACM0"}}),
         "Seit der letzten Diagnose nicht mehr verf\xFCgbar: COM2 = /dev/ttyUSB0; mit neuer Nummer: COM2 = "
         "/dev/ttyACM0 (bisher COM3)"},
        {"one adapter swapped for another on the same number", sweep({{2, "/dev/ttyUSB0"}}), sweep({{2, "/dev/ttyUSB1"}}),
         "Neu seit der letzten Diagnose: COM2 = /dev/ttyUSB1; nicht mehr verf\xFCgbar: COM2 = /dev/ttyUSB0"},
        {"the same devices", sweep({{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}}), sweep({{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}}),
         "Unver\xE4ndert seit der letzten Diagnose"},
        {"one adapter behind two numbers (Wine's count and the Ports key)", sweep({{2, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB0"}}),
         sweep({{2, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB0"}}), "Unver\xE4ndert seit der letzten Diagnose"},
        {"the adapter's second number added", sweep({{2, "/dev/ttyUSB0"}}), sweep({{2, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB0"}}),
         "Neu seit der letzten Diagnose: COM3 = /dev/ttyUSB0"},
    };
    ExpectChangeTexts(cases);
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
    const std::string restart = "\nDanach " + Restart + "wineserver -k";
    TOutsidePort noStableName = Ftdi(12);
    noStableName.StableName.clear();
    TOutsidePort strangeName = Ftdi(12);
    strangeName.StableName = "/dev/serial/by-id/usb-it's $(here)";
    TOutsidePort sameAsCom2 = Ftdi(34);
    sameAsCom2.SameAs = 2;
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
        {"nothing outside", {rnWinePorts, {}, {3}, ""}, ""},
        {"a link of the prefix beyond COM8", {rnWinePorts, {Ftdi(33)}, {3, 5}, ""},
         Outside + "COM33 = " + adapter + "." + Unseen + " So erh\xE4lt er die Nummer COM3:\n" + command + restart},
        {"a device no link names yet",
         {rnWinePorts, {Ftdi(0, 33)}, {3}, ""},
         Outside + adapter + " hat in Wine noch keine COM-Nummer; beim n\xE4" "chsten Start von Wine erh\xE4lt er die Nummer COM33." + Unseen +
             " So erh\xE4lt er die Nummer COM3:\n" + command + restart},
        {"a device that Wine's next start puts within COM1..COM8", {rnWinePorts, {Ftdi(0, 2)}, {3}, ""},
         Outside + adapter + " hat in Wine noch keine COM-Nummer; beim n\xE4" "chsten Start von Wine erh\xE4lt er die Nummer COM2.\n" +
             Restart + "wineserver -k"},
        {"Wine's second number for an adapter the Ports key gave COM2", {rnWinePorts, {sameAsCom2}, {3}, ""},
         Outside + "COM34 = /dev/ttyUSB0" + Dash + "dasselbe Ger\xE4t wie COM2."},
        {"no number free", {rnWinePorts, {Ftdi(33)}, {}, ""},
         Outside + "COM33 = " + adapter + "." + Unseen + " Keine der Nummern COM1\x96" "COM8 ist frei."},
        {"two ports take two numbers", {rnWinePorts, {Ftdi(33), noStableName}, {3, 6}, ""},
         Outside + "COM33 = " + adapter + "." + Unseen + " So erh\xE4lt er die Nummer COM3:\n" + command + "\n" + Outside + "COM12 = " +
             adapter + "." + Unseen + " So erh\xE4lt er die Nummer COM6:\nwine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM6 /d /dev/ttyUSB0" +
             restart},
        {"a name the shell would read otherwise is quoted", {rnWinePorts, {strangeName}, {1}, ""},
         Outside + "COM12 = " + adapter + "." + Unseen +
             " So erh\xE4lt er die Nummer COM1:\nwine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM1 /d '/dev/serial/by-id/usb-it'\\''s $(here)'" +
             restart},
        {"a prefix WINEPREFIX names: the commands name it too", {rnWinePorts, {Ftdi(33)}, {3}, "/home/anna/Mess Technik"},
         Outside + "COM33 = " + adapter + "." + Unseen + " So erh\xE4lt er die Nummer COM3:\nWINEPREFIX='/home/anna/Mess Technik' " +
             command + "\nDanach " + Restart + "WINEPREFIX='/home/anna/Mess Technik' wineserver -k"},
        {"Windows", {rnDeviceManager, {windows}, {3}, ""},
         Outside + "COM12" + Dash + "USB Serial Port (COM12), FTDI.\nIm Ger\xE4te-Manager (Anschl\xFCsse, Eigenschaften, "
                   "Anschlusseinstellungen, Erweitert) l\xE4sst sich eine COM-Nummer von 1 bis 8 w\xE4hlen."},
        {"Windows under Wine: no Ports class", {rnDeviceManager, {wine12}, {}, ""},
         Outside + "COM12 = \\\\?\\unix/dev/pts/4.\nIm Ger\xE4te-Manager (Anschl\xFCsse, Eigenschaften, "
                   "Anschlusseinstellungen, Erweitert) l\xE4sst sich eine COM-Nummer von 1 bis 8 w\xE4hlen."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OutsideText(c.ports), c.expected);
    }
}

}  // namespace
