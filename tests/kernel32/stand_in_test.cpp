// CreateFileA / CloseHandle against pseudo-terminals in a temporary prefix.
#include "com_names.h"
#include "com_outcome.h"
#include "pseudo_terminal.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace testsupport;

namespace {

const std::filesystem::path NoSysfs = "/no/such/sys/dev/char";

HANDLE OpenCom(const char *name)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_WRITE_THROUGH, nullptr);
}

// Each test gets a fresh prefix whose dosdevices link for COM1 leads to this pseudo-terminal's
// slave side; COM2 is laid out by the tests that need it.
class StandIn : public ::testing::Test {
protected:
    StandIn() { prefix.Link(1, pty.SlavePath()); }

    WinePrefix prefix;
    PseudoTerminal pty;
};

// Checks that an open port is exclusive in three ways: against a second program, a plain open and
// a second open in this process; after the close, all three are let in again.
TEST_F(StandIn, FreePortOpensAndIsHeldExclusivelyUntilClosed)
{
    HANDLE h = OpenCom("COM1");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(h, nullptr);
    // Exactly one descriptor on the slave while the handle is open, and none after the close, so
    // CloseHandle leaves nothing behind.
    EXPECT_EQ(DescriptorsOn(pty.SlavePath()), 1);

    EXPECT_FALSE(CreateFileInChild(1)) << "a second program using the stand-in got in";
    EXPECT_EQ(OpenInChild(pty.SlavePath()), EBUSY) << "a plain open got past the exclusive flag";
    EXPECT_EQ(OpenCom("COM1"), INVALID_HANDLE_VALUE) << "a second open in this process got in";

    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(DescriptorsOn(pty.SlavePath()), 0);
    EXPECT_EQ(OpenInChild(pty.SlavePath()), 0) << "the exclusive flag outlived the close";
    // Last, since a process that ends holding a pty leaves its flag behind.
    EXPECT_TRUE(CreateFileInChild(1)) << "another process cannot open the released port";
    // Reopening in this process after the close shows no per-process record of COM1 outlived
    // CloseHandle.
    HANDLE again = OpenCom("COM1");
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(StandIn, PortHeldByAnotherProcessIsRefused)
{
    struct Case {
        const char *what;
        HoldMode mode;
    };
    // Each mode is one way another process can hold the slave; every one of them must make COM1
    // refuse, and the port must be free once the holder ends.
    for (const Case &c : {Case{"plain open, no lock", HoldMode::PlainOpen},
                          Case{"flock", HoldMode::Flock},
                          Case{"TIOCEXCL", HoldMode::Exclusive},
                          Case{"another Portlotse", HoldMode::StandIn},
                          Case{"plain open behind 2000 other descriptors", HoldMode::Crowded}}) {
        SCOPED_TRACE(c.what);
        {
            // Only the StandIn holder goes through the COM name; the others hold the slave path
            // directly.
            HolderProcess holder(c.mode == HoldMode::StandIn ? "COM1" : pty.SlavePath(), c.mode);
            ASSERT_TRUE(holder.Holding());
            EXPECT_EQ(OpenCom("COM1"), INVALID_HANDLE_VALUE);
            // A refused open must close whatever it opened while judging the port, so no
            // descriptor stays in this process.
            EXPECT_EQ(DescriptorsOn(pty.SlavePath()), 0) << "a refused port stays open";
        }
        // The holder is gone: free again.
        HANDLE h = OpenCom("COM1");
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
}

// Recurses until the stack runs out; the frame cannot be optimised away.
volatile bool keepRecursing = true;
int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    // Adding frame[0] after the recursive call keeps every level's frame alive, so the stack
    // really grows by about a kilobyte per call until it overflows.
    return keepRecursing ? Recurse(depth + 1) + frame[0] : frame[0];
}

// Each case kills a child that holds COM1 with a fault. The parent then checks that the child died
// of that very signal and that the flag was taken off the terminal, so a crash does not lock the
// port for good.
TEST_F(StandIn, ACrashWhileHoldingAPortClearsItsFlagAndDiesOfTheSignal)
{
    enum Fault { Sent, NullWrite, StackOverflow };
    struct Case {
        const char *what;
        int signal;
        Fault fault = Sent;
    };
    for (const Case &c : {Case{"SIGSEGV", SIGSEGV}, Case{"a null pointer written", SIGSEGV, NullWrite},
                          Case{"a stack overflow", SIGSEGV, StackOverflow},
                          Case{"SIGBUS", SIGBUS}, Case{"SIGFPE", SIGFPE}, Case{"SIGILL", SIGILL},
                          Case{"SIGABRT (abort)", SIGABRT}, Case{"SIGSYS", SIGSYS}, Case{"SIGTRAP", SIGTRAP}}) {
        SCOPED_TRACE(c.what);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A zero core limit stops the dumping signals from writing core files for every case.
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // Exit code 1 means the open failed; the parent then reports "did not die of the
            // signal" instead of a misleading flag result.
            if (OpenCom("COM1") == INVALID_HANDLE_VALUE)
                _exit(1);
            if (c.fault == NullWrite)
                *static_cast<volatile int *>(nullptr) = 1;
            else if (c.fault == StackOverflow)
                _exit(Recurse(0) == 0 ? 3 : 4);
            else if (c.signal == SIGABRT)
                std::abort();
            else
                raise(c.signal);
            // Reached only if the fault did not kill the child; a normal exit fails the
            // WIFSIGNALED check.
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "did not die of the signal";
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(OpenInChild(pty.SlavePath()), 0) << "the crash left the exclusive flag behind";
        // Clears the flag in any case, so a failure in one case does not carry over to the next.
        ClearExclusiveFlag(pty.SlavePath());
    }
}

TEST_F(StandIn, OddTargetsAreRefusedWithoutHanging)
{
    const auto dir = prefix.Root();
    mkfifo((dir / "fifo").c_str(), 0600);
    { std::FILE *f = std::fopen((dir / "file").c_str(), "w"); std::fclose(f); }
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "loop-b", dir / "loop-a");
    std::filesystem::create_symlink(dir / "loop-a", dir / "loop-b");

    // The first call opens what the stand-in keeps for good (its view of
    // the mount table); only what a call leaves behind is a leak.
    CloseHandle(OpenCom("COM1"));
    const int descriptors = OpenDescriptorCount();
    struct Case {
        const char *what;
        std::filesystem::path target;  // empty: no link at all
    };
    for (const Case &c : {Case{"missing link", {}},
                          Case{"FIFO", dir / "fifo"},
                          Case{"regular file", dir / "file"},
                          Case{"folder", dir / "folder"},
                          Case{"/dev/null", "/dev/null"},
                          Case{"dangling link", dir / "nothing-here"},
                          Case{"link loop", dir / "loop-a"}}) {
        SCOPED_TRACE(c.what);
        // An empty target removes the com2 link altogether; every other case points it somewhere
        // that is not a terminal.
        if (c.target.empty())
            prefix.Unlink(2);
        else
            prefix.Link(2, c.target);
        EXPECT_EQ(OpenCom("COM2"), INVALID_HANDLE_VALUE);
    }
    // Every refusal, loops and FIFOs included, must close what it opened; a FIFO also must not
    // block the call.
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(StandIn, DevicesThatAreNoSerialPortAreNeverOpened)
{
    // Copies of the system's nodes, so that only opens through them are seen.
    DeviceFolder devices;
    struct Case {
        const char *name;
        const char *original;
        TPortOutcome outcome = poNotAPort;
    };
    const Case cases[] = {{"zero", "/dev/zero"},       {"null", "/dev/null"}, {"full", "/dev/full"},
                          {"urandom", "/dev/urandom"}, {"ptmx", "/dev/ptmx"}, {"tty", "/dev/tty"},
                          {"console", "/dev/console", poConsole}};
    // The first copy also tests for the right to make device nodes; without it the test is
    // skipped, not failed.
    if (!devices.CopyNode("zero", "/dev/zero"))
        GTEST_SKIP() << "laying out device nodes needs root";
    OpenWatch watch;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.original);
        // "zero" was already copied by the check above, so the short-circuit skips copying it
        // again.
        ASSERT_TRUE(c.name == std::string("zero") || devices.CopyNode(c.name, c.original));
        watch.Add((devices.Root() / c.name).string());
        prefix.Link(2, devices.Root() / c.name);
        EXPECT_EQ(OpenCom("COM2"), INVALID_HANDLE_VALUE);
        // The watch sees only opens through the copies, so zero opens shows the node was judged
        // from its metadata alone.
        EXPECT_EQ(watch.Opens(), 0) << "opened before being judged";
        // Every case is recorded as not a port except the console, which has an outcome of its
        // own.
        EXPECT_EQ(kernel32::LastComAttempt(2)->Outcome, c.outcome);
        // The same judgement through the system's own node; the watch cannot see these opens, only
        // the recorded outcome.
        prefix.Link(2, c.original);
        EXPECT_EQ(OpenCom("COM2"), INVALID_HANDLE_VALUE);
        EXPECT_EQ(kernel32::LastComAttempt(2)->Outcome, c.outcome);
    }
    // The same watch sees the open of a port that is one.
    watch.Add(pty.SlavePath());
    HANDLE h = OpenCom("COM1");
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    // The one counted open is the pty's, which shows the watch does see real opens.
    EXPECT_EQ(watch.Opens(), 1);
    CloseHandle(h);
}

TEST_F(StandIn, OpenAndCloseLeaveTerminalSettingsAndLinesAlone)
{
    termios before{};
    ASSERT_EQ(tcgetattr(pty.Master(), &before), 0);
    // Unusual settings (1200 baud, 7 bits, parity, two stop bits, no echo) so that any reset made
    // by open or close shows up in the comparison.
    cfsetispeed(&before, B1200);
    cfsetospeed(&before, B1200);
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
    before.c_lflag &= ~ECHO;
    ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &before), 0);
    // Read back, so the comparison uses what the driver kept rather than what was asked for.
    ASSERT_EQ(tcgetattr(pty.Master(), &before), 0);
    int linesBefore = 0;
    // Whether TIOCMGET works on this master is recorded, not required; afterwards the call must
    // give the same result and the same lines.
    int linesBeforeResult = ioctl(pty.Master(), TIOCMGET, &linesBefore);
    winsize sizeBefore{};
    ASSERT_EQ(ioctl(pty.Master(), TIOCGWINSZ, &sizeBefore), 0);

    HANDLE h = OpenCom("COM1");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    termios after{};
    ASSERT_EQ(tcgetattr(pty.Master(), &after), 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    int linesAfter = 0;
    EXPECT_EQ(ioctl(pty.Master(), TIOCMGET, &linesAfter), linesBeforeResult);
    EXPECT_EQ(linesAfter, linesBefore);
    winsize sizeAfter{};
    ASSERT_EQ(ioctl(pty.Master(), TIOCGWINSZ, &sizeAfter), 0);
    EXPECT_EQ(std::memcmp(&sizeBefore, &sizeAfter, sizeof sizeBefore), 0);
    // Nothing was written to the port.
    char byte;
    // Fewer than one byte read from the master: open and close sent nothing down the line.
    EXPECT_LT(read(pty.Master(), &byte, 1), 1);
}

TEST(StandInArguments, OnlyTheProbesOpenIsSupported)
{
    WinePrefix prefix;
    PseudoTerminal pty;
    prefix.Link(1, pty.SlavePath());
    const DWORD rw = GENERIC_READ | GENERIC_WRITE;
    struct Case {
        const char *what;
        const char *name;
        DWORD access, share, disposition, flags;
    };
    // Each case differs from OpenCom's arguments in one respect, or names no valid COM port; every
    // one must be refused.
    for (const Case &c : {Case{"read only", "COM1", GENERIC_READ, 0, OPEN_EXISTING, 0},
                          Case{"shared", "COM1", rw, 1, OPEN_EXISTING, 0},
                          Case{"create always", "COM1", rw, 0, 2, 0},
                          Case{"overlapped", "COM1", rw, 0, OPEN_EXISTING, 0x40000000u},
                          Case{"device prefix", "\\\\.\\COM1", rw, 0, OPEN_EXISTING, 0},
                          Case{"leading zero", "COM01", rw, 0, OPEN_EXISTING, 0},
                          Case{"COM0", "COM0", rw, 0, OPEN_EXISTING, 0},
                          Case{"a file name", "/etc/passwd", rw, 0, OPEN_EXISTING, 0},
                          Case{"a path in the name", "COM1/..", rw, 0, OPEN_EXISTING, 0},
                          Case{"empty", "", rw, 0, OPEN_EXISTING, 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CreateFileA(c.name, c.access, c.share, nullptr, c.disposition, c.flags, nullptr),
                  INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(CreateFileA(nullptr, rw, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // The lowercase name succeeds with the same arguments, so case alone never makes a refusal.
    HANDLE lower = CreateFileA("com1", rw, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(lower, INVALID_HANDLE_VALUE) << "COM names are not case-sensitive";
    CloseHandle(lower);
}

TEST(StandInClose, ClosingWhatIsNoHandleHasNoEffect)
{
    // A null pointer, INVALID_HANDLE_VALUE and an arbitrary value that was never returned all give
    // FALSE.
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(std::uintptr_t{0x1234})));
}

TEST(ComNames, WithDosdevicesComNIsItsLink)
{
    WinePrefix prefix;
    DeviceFolder devices;
    devices.Touch("ttyS0");
    // No com3 link exists, yet the dosdevices path is still the answer: a dosdevices folder
    // decides alone, without falling back.
    EXPECT_EQ(kernel32::FindComTarget(3, prefix.Root(), devices.Root(), NoSysfs).path,
              prefix.DosDevices() / "com3");
    std::filesystem::remove(prefix.DosDevices());
    { std::ofstream file(prefix.DosDevices()); }
    EXPECT_EQ(kernel32::FindComTarget(1, prefix.Root(), devices.Root(), NoSysfs).path, devices.Root() / "ttyS0")
        << "a dosdevices that is no folder is none";
}

TEST(ComNames, APrefixThatCannotBeSearchedHasNoPorts)
{
    WinePrefix prefix;
    DeviceFolder devices;
    devices.Touch("ttyS0");
    std::filesystem::remove(prefix.DosDevices());
    // Only the prefix is closed to other users; the device folder stays open, so a fallback would
    // be visible.
    chmod(prefix.Root().c_str(), 0700);
    chmod(devices.Root().c_str(), 0755);
    // As a user who may not look into the prefix (root may look anywhere).
    const int status = RunInChild([&] {
        // Root could read the prefix anyway, so the child gives up root first; exit code 2 means
        // that failed.
        if (geteuid() == 0 && setuid(65534) != 0)
            return 2;
        // Neither number may yield a path: a prefix that cannot be searched must not fall back to
        // the device folder.
        for (unsigned number : {1u, 2u})
            if (kernel32::FindComTarget(number, prefix.Root(), devices.Root(), NoSysfs).path)
                return 1;
        return 0;
    });
    EXPECT_EQ(status, 0) << "an unreadable prefix fell back to the device folder";
}

TEST(ComNames, PrefixComesFromWineprefixElseHome)
{
    WinePrefix prefix;
    // With WINEPREFIX set, as the prefix helper's result shows, that path is the prefix.
    EXPECT_EQ(kernel32::WinePrefix(), prefix.Root());
    unsetenv("WINEPREFIX");
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    // Without WINEPREFIX, the prefix is .wine under HOME.
    EXPECT_EQ(kernel32::WinePrefix(), "/home/someone/.wine");
    setenv("HOME", home.c_str(), 1);
}

TEST(ComNames, ParseTable)
{
    struct Case {
        const char *name;
        std::optional<unsigned> number;
    };
    // Accepted are COM1 to COM256 in any case; a leading zero, a space, trailing characters, COM0,
    // COM257, a bare COM and other device names give no number.
    for (const Case &c : {Case{"COM1", 1u}, Case{"COM8", 8u}, Case{"com3", 3u},
                          Case{"COM256", 256u}, Case{"COM257", {}}, Case{"COM", {}},
                          Case{"COM0", {}}, Case{"COM08", {}}, Case{"COM 1", {}},
                          Case{"COM1x", {}}, Case{"LPT1", {}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kernel32::ParseComName(c.name), c.number);
    }
}

}  // namespace
