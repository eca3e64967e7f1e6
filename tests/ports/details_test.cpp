// Why a field shows what it shows: the line each port's hint carries.
#include "details.h"
#include "pseudo_terminal.h"
#include "sweeps.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

using namespace testsupport;

namespace {

// Separator between the parts of every expected line, with a space on each side; all expected text
// in this file is single-byte, with each umlaut written as one escaped byte.
const std::string Dash = " \x96 ";

// The facts as each kind of port and each answer give them.
TEST(DetailsLine, NamesTheAdapterAndTheReason)
{
    // Every case starts from the same device and link, so the expected lines differ only through
    // the outcome, kind and fields that each case sets on top.
    auto facts = [](TPortOutcome outcome, TPortKind kind) {
        TPortFacts f;
        f.Outcome = outcome;
        f.Kind = kind;
        f.Device = "/dev/ttyUSB0";
        f.Via = "dosdevices/com5";
        return f;
    };
    // With product, manufacturer and serial all present, the expected line lists those three and
    // leaves the vendor and product ids out.
    TPortFacts ftdi = facts(poOpened, pkUsb);
    ftdi.Product = "FT232R USB UART";
    ftdi.Manufacturer = "FTDI";
    ftdi.Serial = "A12345";
    ftdi.VendorId = "0403";
    ftdi.ProductId = "6001";
    // Ids without strings: the line falls back to the two ids joined by a colon, here 067b:2303.
    TPortFacts nameless = facts(poOpened, pkUsb);
    nameless.VendorId = "067b";
    nameless.ProductId = "2303";
    // An empty Via drops the parenthesised link part from the line, and the built-in kind supplies
    // its own label where a product would stand.
    TPortFacts uart = facts(poOpened, pkBuiltIn);
    uart.Device = "/dev/ttyS0";
    uart.Via = "";
    // A holder with an empty name is still listed, as a generic process with its PID, after the
    // named one and in the order given.
    TPortFacts held = facts(poInUse, pkUsb);
    held.Product = "FT232R USB UART";
    held.Holders = {{4711, "minicom"}, {42, ""}};
    // Ten holders, PIDs 100 to 109: the expected line names the first three and counts the other 7
    // as a number.
    TPortFacts crowd = facts(poInUse, pkPseudoTerminal);
    for (int pid = 100; pid < 110; ++pid)
        crowd.Holders.push_back({pid, "cat"});
    // resize(4) keeps PIDs 100 to 103, so exactly one is left over, and a single remaining holder
    // is written in words instead of as the digit 1.
    TPortFacts four = crowd;
    four.Holders.resize(4);
    // In use but with an empty holder list: the line says the port is held by another program
    // without naming one.
    TPortFacts unseen = facts(poInUse, pkPseudoTerminal);
    // No access with a group set: the expected line tells the user which group they are not in.
    TPortFacts locked = facts(poNoAccess, pkBuiltIn);
    locked.Device = "/dev/ttyS1";
    locked.Via = "";
    locked.Group = "dialout";
    // Only the outcome is set, with no device or link, so the expected line has nothing between
    // the COM number and the reason.
    TPortFacts noEntry;
    noEntry.Outcome = poNoEntry;
    TPortFacts dangling = facts(poMissing, pkUnknown);
    dangling.Device = "/dev/ttyUSB3";
    TPortFacts file = facts(poNotAPort, pkUnknown);
    file.Device = "/home/user/x";
    // A 3000-character directory: the expected line keeps the path's first 26 characters, one
    // elision byte and its last 53, which end in /ttyUSB7, 80 in all, while the link part after it
    // stays whole.
    TPortFacts deep = facts(poMissing, pkUnknown);
    deep.Device = "/home/user/" + std::string(3000, 'L') + "/ttyUSB7";
    // An empty Device with a link: the line skips the "= device" part but still names the link the
    // port was reached through.
    TPortFacts stalled = facts(poNoAnswer, pkUnknown);
    stalled.Device = "";
    // With Kind unknown, nothing follows the reason, here as in the other pkUnknown cases.
    TPortFacts console = facts(poConsole, pkUnknown);
    console.Device = "/dev/console";
    // Two outcomes where the check could not be finished; each line says what was lacking, and the
    // pseudo-terminal label still follows it.
    TPortFacts noDrivers = facts(poLookIncomplete, pkPseudoTerminal);
    TPortFacts nothingLeft = facts(poNoResources, pkPseudoTerminal);
    // No outcome is set and Via stays empty; with available false the line gives only a general
    // failure text, then the product name.
    TPortFacts windows;  // what Windows tells of a port that did not open
    windows.Device = "\\Device\\Serial0";
    windows.Kind = pkBuiltIn;
    windows.Product = "Kommunikationsanschluss (COM1)";

    // port alone decides the COM number in the line, independent of Via: the held case prints COM3
    // although its facts came through dosdevices/com5.
    struct Case {
        const char *what;
        BYTE port;
        bool available;
        TPortFacts facts;
        std::string line;
    };
    for (const Case &c : {
             Case{"an adapter that names itself", 5, true, ftdi,
                  "COM5 = /dev/ttyUSB0 (\xFC" "ber dosdevices/com5)" + Dash + "FT232R USB UART, FTDI, Seriennummer A12345"},
             Case{"an adapter with ids only", 5, true, nameless,
                  "COM5 = /dev/ttyUSB0 (\xFC" "ber dosdevices/com5)" + Dash + "USB-Adapter 067b:2303"},
             Case{"a port on the main board, numbered as Wine does", 1, true, uart,
                  "COM1 = /dev/ttyS0" + Dash + "eingebaute Schnittstelle"},
             Case{"held by programs the scan named", 3, false, held,
                  "COM3 = /dev/ttyUSB0 (\xFC" "ber dosdevices/com5)" + Dash +
                      "belegt von minicom (PID 4711), Prozess (PID 42)" + Dash + "FT232R USB UART"},
             Case{"held by many: the first three named", 4, false, crowd,
                  "COM4 = /dev/ttyUSB0 (\xFC" "ber dosdevices/com5)" + Dash +
                      "belegt von cat (PID 100), cat (PID 101), cat (PID 102) und 7 weiteren" + Dash + "Pseudo-Terminal"},
             Case{"held by four: the fourth counted in words", 4, false, four,
                  "COM4 = /dev/ttyUSB0 (\xFC" "ber dosdevices/com5)" + Dash +
                      "belegt von cat (PID 100), cat (PID 101), cat (PID 102) und einem weiteren" + Dash + "Pseudo-Terminal"},
             Case{"held by a program the scan cannot see", 3, false, unseen,
                  "COM3 = /dev/ttyUSB0 (\xFC" "ber dosdevices/com5)" + Dash + "belegt (von einem anderen Programm)" +
                      Dash + "Pseudo-Terminal"},
             Case{"no permission", 2, false, locked,
                  "COM2 = /dev/ttyS1" + Dash + "kein Zugriff: Ihr Benutzer ist nicht in der Gruppe \x84" "dialout\x93" +
                      Dash + "eingebaute Schnittstelle"},
             Case{"no entry", 6, false, noEntry, "COM6" + Dash + "Nummer nicht vergeben"},
             Case{"a link to nothing", 7, false, dangling,
                  "COM7 = /dev/ttyUSB3 (\xFC" "ber dosdevices/com5)" + Dash + "Ger\xE4t fehlt"},
             Case{"not a port", 8, false, file,
                  "COM8 = /home/user/x (\xFC" "ber dosdevices/com5)" + Dash + "kein serieller Anschluss"},
             Case{"a file system on the way that does not answer", 3, false, stalled,
                  "COM3 (\xFC" "ber dosdevices/com5)" + Dash + "Pfad antwortet nicht"},
             Case{"the list of terminal drivers unread", 2, false, noDrivers,
                  "COM2 = /dev/ttyUSB0 (\xFC" "ber dosdevices/com5)" + Dash +
                      "nicht gepr\xFC" "ft: die Liste der Terminal-Treiber lie\xDF sich nicht lesen" + Dash + "Pseudo-Terminal"},
             Case{"no thread or descriptor to be had", 2, false, nothingLeft,
                  "COM2 = /dev/ttyUSB0 (\xFC" "ber dosdevices/com5)" + Dash +
                      "nicht gepr\xFC" "ft: kein Thread oder Dateideskriptor frei" + Dash + "Pseudo-Terminal"},
             Case{"the system's console", 8, false, console,
                  "COM8 = /dev/console (\xFC" "ber dosdevices/com5)" + Dash + "Systemkonsole, wird nie ge\xF6" "ffnet"},
             Case{"a path too long for a line: its middle elided, its end kept", 7, false, deep,
                  "COM7 = /home/user/" + std::string(15, 'L') + "\x85" + std::string(45, 'L') + "/ttyUSB7 (\xFC" "ber dosdevices/com5)" +
                      Dash + "Ger\xE4t fehlt"},
             Case{"Windows, which keeps no reason", 1, false, windows,
                  "COM1 = \\Device\\Serial0" + Dash + "l\xE4sst sich nicht \xF6" "ffnen" + Dash +
                      "Kommunikationsanschluss (COM1)"},
         }) {
        // All cases share the single EXPECT below, so the trace tells which one failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetailsLine(c.port, c.available, c.facts), c.line);
    }
}

// After a real sweep through the stand-in, on pseudo-terminals and links the test makes.
class Details : public ::testing::Test {
protected:
    // PortHandle is closed and set to 0 here and in the destructor, so no handle opened by one
    // test is still held when the next starts its sweep.
    Details()
    {
        CloseHandle(PortHandle);
        PortHandle = 0;
        // A regular file in the prefix root, for tests that link a COM number to something that is
        // not a serial port.
        std::ofstream(prefix.Root() / "a-file") << "x";
        // A sweep of its own: calls that follow the last test's within 50 ms
        // would belong to its sweep and use what its scan found.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    ~Details() override
    {
        CloseHandle(PortHandle);
        PortHandle = 0;
    }

    // The link part a line carries when a port was reached through dosdevices/comN; Via(4), for
    // example, ends in "dosdevices/com4)".
    static std::string Via(int n) { return " (\xFC" "ber dosdevices/com" + std::to_string(n) + ")"; }
    // The process name the scan reports for a holder; it must be read while the process runs,
    // since the /proc entry goes when it ends, and an unreadable entry gives an empty string.
    static std::string NameOf(pid_t pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(in, name);
        return name;
    }

    // Each test links COM numbers in prefix to these four pseudo-terminals; the names only say how
    // the first test uses them.
    WinePrefix prefix;
    PseudoTerminal free1, held, flagged, free8;
};

TEST_F(Details, EachPortSaysWhyAfterASweep)
{
    // COM3 and COM7 get no link, so they must report an unassigned number; COM4 points at a path
    // that does not exist and COM5 at the regular file made in the constructor.
    prefix.Link(1, free1.SlavePath());
    prefix.Link(2, held.SlavePath());
    prefix.Link(4, prefix.Root() / "no-such-device");
    prefix.Link(5, prefix.Root() / "a-file");
    prefix.Link(6, flagged.SlavePath());
    prefix.Link(8, free8.SlavePath());
    // A second process keeps COM2's terminal open, so the scan must find it and name it with its
    // PID.
    HolderProcess holder(held.SlavePath(), HoldMode::PlainOpen);
    ASSERT_TRUE(holder.Holding());
    // The flagged terminal refuses a new open while no process the scan can find holds it, so
    // COM6's line says it is held by another program without naming one.
    ASSERT_TRUE(LeaveExclusiveFlag(flagged.SlavePath()));

    // All eight ports are swept first; GetPortFacts returns what that sweep recorded, and facts
    // for a port never probed are empty, as the last test shows for port 200.
    bool available[8];
    for (BYTE port = 1; port <= 8; ++port)
        available[port - 1] = PortAvailable(port) != FALSE;
    // Each line that reaches a pseudo-terminal ends with this label; the missing device and the
    // regular file do not.
    const std::string pty = Dash + "Pseudo-Terminal";
    const std::string expected[8] = {
        "COM1 = " + free1.SlavePath() + Via(1) + pty,
        "COM2 = " + held.SlavePath() + Via(2) + Dash + "belegt von " + NameOf(holder.Pid()) + " (PID " +
            std::to_string(holder.Pid()) + ")" + pty,
        "COM3" + Dash + "Nummer nicht vergeben",
        "COM4 = " + (prefix.Root() / "no-such-device").string() + Via(4) + Dash + "Ger\xE4t fehlt",
        "COM5 = " + (prefix.Root() / "a-file").string() + Via(5) + Dash + "kein serieller Anschluss",
        "COM6 = " + flagged.SlavePath() + Via(6) + Dash + "belegt (von einem anderen Programm)" + pty,
        "COM7" + Dash + "Nummer nicht vergeben",
        "COM8 = " + free8.SlavePath() + Via(8) + pty,
    };
    for (BYTE port = 1; port <= 8; ++port) {
        SCOPED_TRACE(port);
        EXPECT_EQ(DetailsLine(port, available[port - 1], GetPortFacts(port)), expected[port - 1]);
    }
    // Lifted after the checks so the flag does not outlast the test on the fixture's terminal.
    ClearExclusiveFlag(flagged.SlavePath());
}

// The hint tells what the sweep found, not what came after it.
TEST_F(Details, AfterTheSweepNothingChangesWhatTheHintsSay)
{
    const std::filesystem::path missing = prefix.Root() / "no-such-device";
    // COM1 reaches the missing device through two links, com1 to hop and hop onward; the expected
    // line shows the end of the chain, not hop.
    prefix.Link(1, prefix.Root() / "hop");
    std::filesystem::create_symlink(missing, prefix.Root() / "hop");
    prefix.Link(2, held.SlavePath());
    prefix.Link(4, missing);
    prefix.Link(7, missing);
    // Held in an optional so the holder process can be ended in the middle of the test with reset.
    std::optional<HolderProcess> holder(std::in_place, held.SlavePath(), HoldMode::PlainOpen);
    ASSERT_TRUE(holder->Holding());
    const pid_t pid = holder->Pid();
    // Name and PID are read while the holder runs, because the expected line must still carry them
    // after it is gone.
    const std::string name = NameOf(pid);

    // The only sweep; everything after it changes the devices and links but must not change what
    // GetPortFacts reports.
    bool available[8];
    for (BYTE port = 1; port <= 8; ++port)
        available[port - 1] = PortAvailable(port) != FALSE;
    holder.reset();              // the holder ends; its PID may go to another program
    prefix.Link(4, free8.SlavePath());  // the missing device's link now leads to a free port
    prefix.Unlink(7);            // the link to nothing is removed

    struct Case {
        BYTE port;
        std::string line;
    };
    // Each expected line is the state at sweep time: COM4 still missing though it now leads to a
    // free terminal, COM7 still linked though its link is gone, COM2 still held by the ended
    // process.
    for (const Case &c : {Case{1, "COM1 = " + missing.string() + Via(1) + Dash + "Ger\xE4t fehlt"},
                          Case{2, "COM2 = " + held.SlavePath() + Via(2) + Dash + "belegt von " + name + " (PID " +
                                      std::to_string(pid) + ")" + Dash + "Pseudo-Terminal"},
                          Case{4, "COM4 = " + missing.string() + Via(4) + Dash + "Ger\xE4t fehlt"},
                          Case{7, "COM7 = " + missing.string() + Via(7) + Dash + "Ger\xE4t fehlt"}}) {
        SCOPED_TRACE(int(c.port));
        EXPECT_EQ(DetailsLine(c.port, available[c.port - 1], GetPortFacts(c.port)), c.line);
    }
}

TEST_F(Details, APortThisUserMayNotOpenNamesTheGroupThatMay)
{
    // Becoming a second user needs root; as anyone else the test is skipped.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to try the ports as another user";
    // The group named in the expected lines must exist on the machine.
    const group *dialout = getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    // The prefix as a user's own: searchable by the user the test becomes.
    std::filesystem::permissions(prefix.Root(), std::filesystem::perms(0755));
    std::filesystem::permissions(prefix.DosDevices(), std::filesystem::perms(0755));
    // COM1: group dialout may read and write (0660), so joining dialout would help and the line
    // names that group.
    prefix.Link(1, free1.SlavePath());
    prefix.Link(2, held.SlavePath());
    ASSERT_EQ(chown(free1.SlavePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(free1.SlavePath().c_str(), 0660), 0);
    // COM2: only root, the owner, may open it (0600), so no group helps and the line says only
    // that access is denied.
    ASSERT_EQ(chown(held.SlavePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(held.SlavePath().c_str(), 0600), 0);
    // The user's own device, only the group may use it: the group would not help.
    prefix.Link(3, free8.SlavePath());
    // Unix applies only the owner bits to the owner, so with 0060 user 65534 cannot open its own
    // device even as a member of dialout.
    ASSERT_EQ(chown(free8.SlavePath().c_str(), 65534, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(free8.SlavePath().c_str(), 0060), 0);

    const std::string lines[3] = {
        "COM1 = " + free1.SlavePath() + Via(1) + Dash + "kein Zugriff: Ihr Benutzer ist nicht in der Gruppe \x84" "dialout\x93" +
            Dash + "Pseudo-Terminal",
        "COM2 = " + held.SlavePath() + Via(2) + Dash + "kein Zugriff" + Dash + "Pseudo-Terminal",
        "COM3 = " + free8.SlavePath() + Via(3) + Dash + "kein Zugriff" + Dash + "Pseudo-Terminal",
    };
    // Probes as user 65534 inside RunInChild; returns 2 if the switch fails, otherwise the number
    // of ports that opened or gave a line other than expected, each printed to stderr.
    auto asNobody = [](BYTE ports, const std::string *expected) {
        return RunInChild([&] {
            // Groups and gid must be dropped while still root: after setuid to 65534 the process
            // may no longer change either.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                return 2;
            int wrong = 0;
            for (BYTE port = 1; port <= ports; ++port) {
                const bool available = PortAvailable(port) != FALSE;
                const std::string line = DetailsLine(port, available, GetPortFacts(port));
                // No port may open for this user, whatever its line says.
                if (available || line != expected[port - 1]) {
                    std::fprintf(stderr, "COM%d: %s\n", port, line.c_str());
                    ++wrong;
                }
            }
            return wrong;
        });
    };
    // Zero means the user switch worked and all three lines matched.
    EXPECT_EQ(asNobody(3, lines), 0);

    // A folder of COM names the user may not search hides every entry in it.
    std::filesystem::permissions(prefix.DosDevices(), std::filesystem::perms(0700));
    // With dosdevices at mode 0700, user 65534 cannot look up any COM name, so both ports give the
    // same line with no device in it.
    const std::string hidden = Dash + "kein Zugriff auf die COM-Namen des Wine-Verzeichnisses";
    const std::string unseen[2] = {"COM1" + hidden, "COM2" + hidden};
    EXPECT_EQ(asNobody(2, unseen), 0);
}

// A fresh install: the user is not in dialout. Sweep, plug the adapter in,
// sweep: the first line of the button's hint names the new device and why
// it is red.
TEST_F(Details, AUserOutsideDialoutIsToldWhyTheNewAdapterIsRed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to sweep as another user";
    const group *dialout = getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    // The prefix root must be searchable by user 65534 for it to reach dosdevices.
    std::filesystem::permissions(prefix.Root(), std::filesystem::perms(0755));
    ASSERT_EQ(chown(prefix.DosDevices().c_str(), 65534, 65534), 0) << "the user links the adapter in";
    prefix.Link(1, free1.SlavePath());
    // Both terminals open only for root and dialout, and the child drops every group, so the new
    // adapter must come out red with the dialout reason.
    for (const PseudoTerminal *port : {&free1, &free8}) {
        ASSERT_EQ(chown(port->SlavePath().c_str(), 0, dialout->gr_gid), 0);
        ASSERT_EQ(chmod(port->SlavePath().c_str(), 0660), 0);
    }
    // free8 acts as the adapter; the link dosdevices/com2 is made only between the two sweeps.
    const std::string adapter = free8.SlavePath(), links = prefix.DosDevices() / "com2";
    // The hint's first line: the news prefix for a device that arrived but cannot be used, then
    // that port's full details line.
    const std::string expected = "Neu angeschlossen, aber nicht verf\xFCgbar: COM2 = " + adapter + Via(2) + Dash +
                                 "kein Zugriff: Ihr Benutzer ist nicht in der Gruppe \x84" "dialout\x93" + Dash + "Pseudo-Terminal";
    const int status = RunInChild([&] {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            return 2;
        // One sweep: probe COM1 to COM8, record the answers with NoteSweep, then wait 60 ms so the
        // next probes fall outside the 50 ms that make up one sweep.
        auto sweep = [] {
            bool available[8];
            for (BYTE port = 1; port <= 8; ++port)
                available[port - 1] = PortAvailable(port) != FALSE;
            NoteSweep(available);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        };
        // The first sweep sees COM2 unassigned, so after the link is made COM2 counts as new.
        sweep();
        std::filesystem::create_symlink(adapter, links);
        sweep();
        const std::string hint = SweepHint();
        // Only the first line is compared; find returns npos when the hint has a single line, and
        // substr then takes all of it.
        if (hint.substr(0, hint.find('\n')) == expected)
            return 0;
        std::fprintf(stderr, "the button says: %s\n", hint.c_str());
        return 1;
    });
    EXPECT_EQ(status, 0);
}

// What the clipboard gets: the button's hint, then each field's state and line.
TEST_F(Details, TheWholeDiagnosisAsText)
{
    // COM9 lies outside the eight swept numbers, so it can only show up through the hint.
    prefix.Link(1, free1.SlavePath());
    prefix.Link(9, free8.SlavePath());
    bool available[8];
    for (BYTE port = 1; port <= 8; ++port)
        available[port - 1] = PortAvailable(port) != FALSE;
    // The sweep must be recorded before SweepHint and DiagnosisText can report it.
    NoteSweep(available);
    std::string expected = SweepHint();
    ASSERT_NE(expected.find("COM9 = " + free8.SlavePath()), std::string::npos) << expected;
    // After the hint come all eight ports in order, each on its own line prefixed by its state:
    // one available, seven unassigned.
    expected += "\nvorhanden: COM1 = " + free1.SlavePath() + Via(1) + Dash + "Pseudo-Terminal";
    for (int port = 2; port <= 8; ++port)
        expected += "\nnicht verf\xFCgbar: COM" + std::to_string(port) + Dash + "Nummer nicht vergeben";
    EXPECT_EQ(DiagnosisText(), expected);
}

TEST_F(Details, AsANormalUserWithNoThreadToBeHadAFreePortIsGreenAndSaysWhatItCouldNotSee)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to try the ports as another user";
    // Both prefix directories must be searchable for user 65534 to reach COM1.
    std::filesystem::permissions(prefix.Root(), std::filesystem::perms(0755));
    std::filesystem::permissions(prefix.DosDevices(), std::filesystem::perms(0755));
    prefix.Link(1, free1.SlavePath());
    // Owned by user 65534, so that user can open COM1 and the port comes out available.
    ASSERT_EQ(chown(free1.SlavePath().c_str(), 65534, 65534), 0);
    // Available, but with a note that other users' programs were not checked.
    const std::string expected = "COM1 = " + free1.SlavePath() + Via(1) + Dash + "Pseudo-Terminal" + Dash +
                                 "Programme anderer Benutzer wurden nicht gepr\xFC" "ft";
    // The processes of root are another user's; with no process left to
    // start, no thread can be had either.
    const int wrong = RunInChild([&] {
        // Soft and hard limit 0: user 65534 may start no further process or thread.
        const rlimit none{0, 0};
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 ||
            setrlimit(RLIMIT_NPROC, &none) != 0)
            return 2;
        // Only COM1 is probed; the other seven stay unavailable in the recorded sweep.
        bool available[8] = {};
        available[0] = PortAvailable(1) != FALSE;
        NoteSweep(available);
        const std::string line = PortHint(1);
        if (!available[0] || line != expected) {
            std::fprintf(stderr, "COM1: %s\n", line.c_str());
            return 1;
        }
        return 0;
    });
    // 2 means the switch to user 65534 or the limit failed, which would leave the other result
    // meaningless.
    EXPECT_NE(wrong, 2) << "could not become user nobody";
    EXPECT_EQ(wrong, 0);
}

// Port 200 was never probed, so its facts carry no outcome and no device.
TEST_F(Details, NothingIsToldOfAPortNotYetProbed)
{
    TPortFacts facts = GetPortFacts(200);
    EXPECT_EQ(facts.Outcome, poUnknown);
    EXPECT_TRUE(facts.Device.empty());
}

}  // namespace
