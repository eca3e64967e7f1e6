// CreateFileA / CloseHandle against pseudo-terminals in a temporary prefix.
#include "com_names.h"
#include "pseudo_terminal.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace testsupport;

namespace {

HANDLE OpenCom(const char *name)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_WRITE_THROUGH, nullptr);
}

class StandIn : public ::testing::Test {
protected:
    StandIn() { prefix.Link(1, pty.SlavePath()); }

    WinePrefix prefix;
    PseudoTerminal pty;
};

TEST_F(StandIn, FreePortOpensAndIsHeldExclusivelyUntilClosed)
{
    HANDLE h = OpenCom("COM1");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(DescriptorsOn(pty.SlavePath()), 1);

    EXPECT_FALSE(CreateFileInChild(1)) << "a second program using the stand-in got in";
    EXPECT_EQ(OpenInChild(pty.SlavePath()), EBUSY) << "a plain open got past the exclusive flag";
    EXPECT_EQ(OpenCom("COM1"), INVALID_HANDLE_VALUE) << "a second open in this process got in";

    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(DescriptorsOn(pty.SlavePath()), 0);
    EXPECT_EQ(OpenInChild(pty.SlavePath()), 0) << "the exclusive flag outlived the close";
    // Last, since a process that ends holding a pty leaves its flag behind.
    EXPECT_TRUE(CreateFileInChild(1)) << "another process cannot open the released port";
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
    for (const Case &c : {Case{"plain open, no lock", HoldMode::PlainOpen},
                          Case{"flock", HoldMode::Flock},
                          Case{"TIOCEXCL", HoldMode::Exclusive},
                          Case{"another Portlotse", HoldMode::StandIn},
                          Case{"plain open behind 2000 other descriptors", HoldMode::Crowded}}) {
        SCOPED_TRACE(c.what);
        {
            HolderProcess holder(c.mode == HoldMode::StandIn ? "COM1" : pty.SlavePath(), c.mode);
            ASSERT_TRUE(holder.Holding());
            EXPECT_EQ(OpenCom("COM1"), INVALID_HANDLE_VALUE);
            EXPECT_EQ(DescriptorsOn(pty.SlavePath()), 0) << "a refused port stays open";
        }
        // The holder is gone (a TIOCEXCL it set stays behind on the pty): free again.
        HANDLE h = OpenCom("COM1");
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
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
        if (c.target.empty())
            prefix.Unlink(2);
        else
            prefix.Link(2, c.target);
        EXPECT_EQ(OpenCom("COM2"), INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(StandIn, OpenAndCloseLeaveTerminalSettingsAndLinesAlone)
{
    termios before{};
    ASSERT_EQ(tcgetattr(pty.Master(), &before), 0);
    cfsetispeed(&before, B1200);
    cfsetospeed(&before, B1200);
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
    before.c_lflag &= ~ECHO;
    ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(pty.Master(), &before), 0);
    int linesBefore = 0;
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
    HANDLE lower = CreateFileA("com1", rw, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(lower, INVALID_HANDLE_VALUE) << "COM names are not case-sensitive";
    CloseHandle(lower);
}

TEST(StandInClose, ClosingWhatIsNoHandleHasNoEffect)
{
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(std::uintptr_t{0x1234})));
}

TEST(ComNames, WithoutDosdevicesComNIsTtySnMinusOne)
{
    WinePrefix prefix;
    std::filesystem::remove(prefix.DosDevices());
    EXPECT_EQ(kernel32::ComDevicePath(3, kernel32::WinePrefix()), "/dev/ttyS2");
    EXPECT_EQ(kernel32::ComDevicePath(1, "/no/such/prefix"), "/dev/ttyS0");
    std::filesystem::create_directory(prefix.DosDevices());
    EXPECT_EQ(kernel32::ComDevicePath(3, kernel32::WinePrefix()), prefix.DosDevices() / "com3");
}

TEST(ComNames, PrefixComesFromWineprefixElseHome)
{
    WinePrefix prefix;
    EXPECT_EQ(kernel32::WinePrefix(), prefix.Root());
    unsetenv("WINEPREFIX");
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(kernel32::WinePrefix(), "/home/someone/.wine");
    setenv("HOME", home.c_str(), 1);
}

TEST(ComNames, ParseTable)
{
    struct Case {
        const char *name;
        std::optional<unsigned> number;
    };
    for (const Case &c : {Case{"COM1", 1u}, Case{"COM8", 8u}, Case{"com3", 3u},
                          Case{"COM256", 256u}, Case{"COM257", {}}, Case{"COM", {}},
                          Case{"COM0", {}}, Case{"COM08", {}}, Case{"COM 1", {}},
                          Case{"COM1x", {}}, Case{"LPT1", {}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kernel32::ParseComName(c.name), c.number);
    }
}

}  // namespace
