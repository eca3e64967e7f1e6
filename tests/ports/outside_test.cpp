// What the button and the panel say beyond the fields: what changed since
// the sweep before, and the serial ports outside COM1..COM8 with what the
// user can do.
#include "outside.h"
#include "sweeps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Same separator as in the details lines, so a port's description reads alike in both.
const std::string Dash = " \x96 ";
// Opening of every entry for a port outside COM1..COM8.
const std::string Outside = "Au\xDF" "erhalb von COM1\x96" "COM8: ";
// Follows an entry whose port has a Wine number beyond COM8; omitted when the next start puts it
// within range or when it repeats another number.
const std::string Unseen = " Programme unter Wine, die nur COM1\x96" "COM8 anbieten, sehen diesen Anschluss nicht.";
// Starts both the closing advice after the commands and the advice for a port the next start
// numbers within range.
const std::string Restart = "Wine beenden, damit es die Nummern beim n\xE4" "chsten Start neu vergibt: ";
// The device and description the facts from Ftdi below produce.
const std::string Adapter = "/dev/ttyUSB0" + Dash + "FT232R USB UART, FTDI, Seriennummer A12345";

// Two sweeps and the exact news ChangeText must make of them.
struct SweepChange {
    const char *what;
    TSweepAnswers before, now;
    std::string expected;
};

// Taking the array by reference lets N be deduced from each table of cases.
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
    // Lines are filled for all eight numbers, and green lists the 1-based numbers marked
    // available; Devices stays empty here.
    auto sweep = [](std::initializer_list<int> green) {
        TSweepAnswers s;
        for (int i = 0; i < 8; ++i)
            s.Lines[i] = "COM" + std::to_string(i + 1) + " = /dev/x" + std::to_string(i);
        for (int i : green)
            s.Available[i - 1] = true;
        return s;
    };
    // Changes of one kind are joined with "; " in number order; new comes before gone, and the
    // second part starts in lower case because it continues the sentence.
    const SweepChange cases[] = {
        {"nothing changed", sweep({1}), sweep({1}), "Unver\xE4ndert seit der letzten Diagnose"},
        {"the adapter came", sweep({1}), sweep({1, 2}), "Neu seit der letzten Diagnose: COM2 = /dev/x1"},
        {"two came", sweep({}), sweep({3, 5}), "Neu seit der letzten Diagnose: COM3 = /dev/x2; COM5 = /dev/x4"},
        {"one went", sweep({1, 5}), sweep({1}), "Seit der letzten Diagnose nicht mehr verf\xFCgbar: COM5 = /dev/x4"},
        {"one came, one went", sweep({5}), sweep({2}),
         "Neu seit der letzten Diagnose: COM2 = /dev/x1; nicht mehr verf\xFCgbar: COM5 = /dev/x4"},
    };
    ExpectChangeTexts(cases);
    // COM5's line differs between the sweeps; the news must use the one from the sweep where it
    // was still available.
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
    // Here each available number also carries its device, by which the change is judged.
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
    // A device seen before under another number is told as renumbered with its old number; a
    // different device on the same number counts as one new and one gone; a device behind two
    // numbers changes nothing until a number is added.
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

// Number 0 means Wine has given the device no number yet, and next is the number its next start
// would give; StableName is the path the suggested command uses.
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
    // The command the first cases expect: COM3, the first free number, bound to the stable name.
    const std::string command =
        "wine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM3 /d /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0 /f";
    // The restart advice comes once, after the last command, however many ports need one.
    const std::string restart = "\nDanach " + Restart + "wineserver -k";
    // Without a stable name the command falls back to the device path /dev/ttyUSB0.
    TOutsidePort noStableName = Ftdi(12);
    noStableName.StableName.clear();
    TOutsidePort strangeName = Ftdi(12);
    // A quote and $(...) in the name: the whole argument goes in single quotes, and the quote
    // inside is closed, escaped and reopened.
    strangeName.StableName = "/dev/serial/by-id/usb-it's $(here)";
    // SameAs 2: COM2 already names this device, so the entry gets no advice.
    TOutsidePort sameAsCom2 = Ftdi(34);
    sameAsCom2.SameAs = 2;
    // No device path, so the entry is the number, then product and manufacturer.
    TOutsidePort windows;
    windows.Number = 12;
    windows.Facts.Kind = pkUsb;
    windows.Facts.Product = "USB Serial Port (COM12)";
    windows.Facts.Manufacturer = "FTDI";
    // Only a device path and no product: the entry shows the number and that path alone.
    TOutsidePort wine12;
    wine12.Number = 12;
    wine12.Facts.Device = "\\\\?\\unix/dev/pts/4";
    struct Case {
        const char *what;
        TOutsidePorts ports;
        std::string expected;
    };
    // Fields in order: the way to renumber, the ports outside, the free numbers within COM1..COM8
    // and the WINEPREFIX for the commands; free {3, 6} gives the first port COM3 and the second
    // COM6, and no free number yields the "none free" sentence.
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
             adapter + "." + Unseen + " So erh\xE4lt er die Nummer COM6:\nwine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM6 /d /dev/ttyUSB0 /f" +
             restart},
        {"a name the shell would read otherwise is quoted", {rnWinePorts, {strangeName}, {1}, ""},
         Outside + "COM12 = " + adapter + "." + Unseen +
             " So erh\xE4lt er die Nummer COM1:\nwine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM1 /d '/dev/serial/by-id/usb-it'\\''s $(here)' /f" +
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

// Pairs of sweeps as a user meets them: each device that came or went is
// told with its state, wherever it lies.
TEST(ChangeText, TellsEveryDeviceThatCameOrWentWithItsState)
{
    // green sets Available and its opposite sets Present, so a red port here is attached but
    // unavailable.
    struct Port {
        int number;
        bool green;
        const char *device, *line;
    };
    // outside lists the ports beyond COM1..COM8 that the sweep found.
    auto sweep = [](std::initializer_list<Port> ports, std::vector<TSweepOutside> outside = {}) {
        TSweepAnswers s;
        for (int i = 0; i < 8; ++i)
            s.Lines[i] = "COM" + std::to_string(i + 1) + Dash + "Nummer nicht vergeben";
        for (const Port &p : ports) {
            s.Available[p.number - 1] = p.green;
            s.Present[p.number - 1] = !p.green;
            s.Devices[p.number - 1] = p.device;
            s.Lines[p.number - 1] = p.line;
        }
        s.Outside = std::move(outside);
        return s;
    };
    const std::string noAccess = Dash + "kein Zugriff: Ihr Benutzer ist nicht in der Gruppe \x84" "dialout\x93";
    const std::string uartLine = "COM1 = /dev/ttyS0" + Dash + "eingebaute Schnittstelle";
    const std::string redUart = "COM1 = /dev/ttyS0" + noAccess, redAdapter = "COM2 = /dev/ttyUSB0" + noAccess;
    const std::string com14 = "COM14 = \\Device\\Serial13 (au\xDF" "erhalb von COM1\x96" "COM8)";
    const std::string unnumbered = Adapter + ". Wine gibt ihm erst nach einem Neustart eine Nummer: COM2 mit den Befehlen unten, "
                                             "sonst COM33 (au\xDF" "erhalb von COM1\x96" "COM8).";
    // The first string identifies a device across sweeps and numbers: com34, adapterUnnumbered and
    // adapterAtCom2 share one, so following the advice is told as one device arriving.
    const TSweepOutside serial13{"\\Device\\Serial13", com14, com14, true};
    const TSweepOutside adapterUnnumbered{"#48384", Adapter, unnumbered, false};
    const TSweepOutside com34{"#48384", "", "COM34 = /dev/ttyUSB0", true};
    // uart and lockedUart share one id, so the built-in port never counts as changed in a pair.
    const Port uart{1, true, "#1024", uartLine.c_str()}, lockedUart{1, false, "#1024", redUart.c_str()};
    const std::string greenAdapter = "COM2 = /dev/ttyUSB0 (\xFC" "ber dosdevices/com2)" + Dash + "FT232R USB UART";
    const Port adapterAtCom2{2, true, "#48384", greenAdapter.c_str()};
    // The opening follows the state: new and usable, attached but unusable, or gone; a port red
    // before that goes is told as no longer attached rather than no longer available.
    const SweepChange cases[] = {
        {"came green", sweep({uart}), sweep({uart, adapterAtCom2}), "Neu seit der letzten Diagnose: " + greenAdapter},
        {"came red: a user outside dialout", sweep({lockedUart}), sweep({lockedUart, {2, false, "#48384", redAdapter.c_str()}}),
         "Neu angeschlossen, aber nicht verf\xFCgbar: " + redAdapter},
        {"came outside COM1..COM8", sweep({uart}), sweep({uart}, {serial13}), "Neu seit der letzten Diagnose: " + com14},
        {"came without a number from Wine", sweep({uart}), sweep({uart}, {adapterUnnumbered}), "Neu angeschlossen: " + unnumbered},
        {"went, green before", sweep({uart, adapterAtCom2}), sweep({uart}),
         "Seit der letzten Diagnose nicht mehr verf\xFCgbar: " + greenAdapter},
        {"went, red before", sweep({lockedUart, {2, false, "#48384", redAdapter.c_str()}}), sweep({lockedUart}),
         "Seit der letzten Diagnose nicht mehr angeschlossen: " + redAdapter},
        {"went, outside before", sweep({uart}, {serial13}), sweep({uart}),
         "Seit der letzten Diagnose nicht mehr angeschlossen: " + com14},
        {"renumbered: the advice followed, Wine's second number the same device", sweep({uart}, {adapterUnnumbered}),
         sweep({uart, adapterAtCom2}, {com34}), "Neu seit der letzten Diagnose: " + greenAdapter},
        {"came green and came outside", sweep({uart}), sweep({uart, adapterAtCom2}, {serial13}),
         "Neu seit der letzten Diagnose: " + greenAdapter + "; " + com14},
        {"nothing changed, red and outside alike", sweep({lockedUart}, {serial13}), sweep({lockedUart}, {serial13}),
         "Unver\xE4ndert seit der letzten Diagnose"},
    };
    ExpectChangeTexts(cases);
}

// A port outside COM1..COM8 as the first line tells it when it is new.
TEST(OutsideLines, TellANewPortWithWhatToDo)
{
    struct Case {
        const char *what;
        TOutsidePorts ports;
        std::string news;
    };
    // With no Wine number until a restart, the news gives the first free number with the commands,
    // else the number Wine would choose.
    const std::string later = ". Wine gibt ihm erst nach einem Neustart eine Nummer: ";
    const Case cases[] = {
        {"a number outside", {rnWinePorts, {Ftdi(14)}, {2}, ""},
         "COM14 = " + Adapter + " (au\xDF" "erhalb von COM1\x96" "COM8)"},
        {"no number yet, Wine's next start outside", {rnWinePorts, {Ftdi(0, 33)}, {2}, ""},
         Adapter + later + "COM2 mit den Befehlen unten, sonst COM33 (au\xDF" "erhalb von COM1\x96" "COM8)."},
        {"no number yet, Wine's next start within", {rnWinePorts, {Ftdi(0, 2)}, {3}, ""},
         Adapter + later + "COM2, dazu Wine beenden (Befehl unten)."},
        {"no number yet, none free", {rnWinePorts, {Ftdi(0, 33)}, {}, ""},
         Adapter + later + "COM33 (au\xDF" "erhalb von COM1\x96" "COM8)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each single port yields exactly one news line.
        EXPECT_EQ(OutsideLines(c.ports).News, std::vector<std::string>{c.news});
    }
}

// What a tooltip can show of a long list: the ports with a command first,
// as many others as fit, how many are left out, and at the end what to do.
TEST(OutsideShort, KeepsTheAdviceAndCountsWhatItLeavesOut)
{
    // The closing advice for Device Manager, which the shortened text must end with.
    const std::string deviceManager = "Im Ger\xE4te-Manager (Anschl\xFCsse, Eigenschaften, Anschlusseinstellungen, Erweitert) "
                                      "l\xE4sst sich eine COM-Nummer von 1 bis 8 w\xE4hlen.";
    TOutsidePorts windows{rnDeviceManager, {}, {}, ""};
    TOutsidePorts wine{rnWinePorts, {}, {2, 3}, ""};
    // 24 ports, COM9 to COM32; in the Wine list COM20 and COM31 are adapters, and with free
    // numbers 2 and 3 those two get commands.
    for (unsigned number = 9; number <= 32; ++number) {
        TOutsidePort port;
        port.Number = number;
        port.Facts.Device = "\\Device\\Serial" + std::to_string(number - 1);
        port.Facts.Product = "Kommunikationsanschluss (COM" + std::to_string(number) + ")";
        windows.Ports.push_back(port);
        wine.Ports.push_back(number == 20 || number == 31 ? Ftdi(number) : port);
    }
    for (const TOutsidePorts &ports : {windows, wine}) {
        // OutsideShort gets a 900-byte budget and must stay within it.
        const std::string whole = OutsideText(ports), shown = OutsideShort(ports, 900);
        SCOPED_TRACE(shown);
        ASSERT_GT(whole.size(), 1023u) << "the list is longer than a Win32 tooltip";
        EXPECT_LE(shown.size(), 900u);
        const TOutsideLines lines = OutsideLines(ports);
        // kept counts the port lines found in the shortened text; the summary must name exactly
        // the rest, 24 minus kept.
        std::size_t kept = 0;
        for (const std::string &line : lines.Ports)
            kept += shown.find(line) != std::string::npos;
        EXPECT_NE(shown.find("\x85 und " + std::to_string(24 - kept) + " weitere\n"), std::string::npos);
        EXPECT_EQ(shown.substr(shown.size() - lines.Closing.size()), lines.Closing) << "it ends with what to do";
        for (std::size_t i = 0; i < lines.Ports.size(); ++i) {
            if (lines.Advised[i]) {
                EXPECT_NE(shown.find(lines.Ports[i]), std::string::npos) << "a port with a command is never left out";
            }
        }
    }
    EXPECT_EQ(OutsideLines(windows).Closing, deviceManager);
    // A single port fits, so the short form equals the whole text with nothing counted as left
    // out.
    TOutsidePorts few{rnDeviceManager, {windows.Ports[0]}, {}, ""};
    EXPECT_EQ(OutsideShort(few, 900), OutsideText(few)) << "what fits is shown whole";
}

}  // namespace
