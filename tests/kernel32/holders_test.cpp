// The look at /proc for other holders of a port: nobody missed, no flag taken
// over, one scan serving a burst of calls.
#include "port_holders.h"
#include "pseudo_terminal.h"
#include "serial_port.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

HANDLE OpenCom(const char *name)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_WRITE_THROUGH, nullptr);
}

dev_t DeviceOf(const std::string &path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_rdev;
}

class Holders : public ::testing::Test {
protected:
    Holders()
    {
        prefix.Link(1, first.SlavePath());
        prefix.Link(2, second.SlavePath());
    }

    WinePrefix prefix;
    PseudoTerminal first, second;
};

void NoteChild(int) {}

TEST_F(Holders, AHolderBehindThousandsOfDescriptorsIsSeenWhileItIsStoppedAndContinued)
{
    // Stopping and continuing a child sends us SIGCHLD; a pending signal makes
    // the kernel answer directory reads short.
    struct sigaction action {};
    action.sa_handler = NoteChild;
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    sigaction(SIGCHLD, &action, &previous);

    HolderProcess holder(second.SlavePath(), HoldMode::Crowded, 3000);
    ASSERT_TRUE(holder.Holding());
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        while (!done) {
            kill(holder.Pid(), SIGSTOP);
            std::this_thread::sleep_for(200us);
            kill(holder.Pid(), SIGCONT);
            std::this_thread::sleep_for(200us);
        }
    });
    int green = 0;
    for (int probe = 0; probe < 300; ++probe) {
        HANDLE h = OpenCom("COM2");
        green += h != INVALID_HANDLE_VALUE;
        CloseHandle(h);
    }
    done = true;
    stopper.join();
    kill(holder.Pid(), SIGCONT);
    sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_EQ(green, 0) << "the held port showed free in " << green << " of 300 probes";
}

TEST_F(Holders, AHolderWhoseMainThreadHasExitedIsSeen)
{
    HolderProcess holder(second.SlavePath(), HoldMode::Orphaned);
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(OpenCom("COM2"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(DescriptorsOn(second.SlavePath()), 0);
}

TEST_F(Holders, AFlagSetByAHolderNobodySeesIsLeftSetAndThePortIsInUse)
{
    // Its holder may be in another PID namespace, or gone without clearing it.
    ASSERT_TRUE(LeaveExclusiveFlag(second.SlavePath()));
    EXPECT_EQ(OpenCom("COM2"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenCom("COM2"), INVALID_HANDLE_VALUE) << "taken over on the second try";
    EXPECT_TRUE(ExclusiveFlagIsSet(second.SlavePath())) << "someone else's flag was cleared";
    ClearExclusiveFlag(second.SlavePath());
    HANDLE h = OpenCom("COM2");
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_FALSE(ExclusiveFlagIsSet(second.SlavePath())) << "our own flag outlived the close";
}

TEST_F(Holders, OneScanIndexesTheHoldersOfEveryTerminal)
{
    HolderProcess one(first.SlavePath(), HoldMode::PlainOpen);
    HolderProcess other(second.SlavePath(), HoldMode::Flock);
    ASSERT_TRUE(one.Holding() && other.Holding());
    const auto index = kernel32::HolderIndex::Scan(getpid(), first.SlavePath());
    ASSERT_TRUE(index.Held(DeviceOf(first.SlavePath())));
    ASSERT_TRUE(index.Held(DeviceOf(second.SlavePath())));
    EXPECT_EQ(*index.Holders(DeviceOf(first.SlavePath())), std::vector<pid_t>{one.Pid()});
    EXPECT_EQ(*index.Holders(DeviceOf(second.SlavePath())), std::vector<pid_t>{other.Pid()});
    EXPECT_FALSE(index.Held(DeviceOf("/dev/null"))) << "a non-terminal was indexed";
}

TEST(HolderLinks, OnlyLinksThatCanNameATerminalAreLookedAt)
{
    struct Case {
        const char *link;
        const char *asked;
        bool looked;
    };
    for (const Case &c : {Case{"/dev/pts/3", "", true}, Case{"/dev/ttyUSB0", "", true},
                          Case{"/dev/ttyS0", "/dev/pts/1", true}, Case{"/dev/null", "", false},
                          Case{"/dev/rfcomm0", "", false}, Case{"/dev/rfcomm0", "/dev/rfcomm0", true},
                          Case{"/tmp/dev/port", "/tmp/dev/port", true}, Case{"socket:[123]", "", false},
                          Case{"/mnt/nfs/dev/ttyS0", "", false}, Case{"/dev/pts", "", false}}) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(kernel32::MayNameTerminal(c.link, c.asked), c.looked);
    }
}

TEST(HolderBurst, TheKeptIndexServesOnlyTheCallsOfOneBurst)
{
    using Clock = kernel32::RecentHolders::Clock;
    const auto gap = kernel32::RecentHolders::Gap;
    const auto lifetime = kernel32::RecentHolders::Lifetime;
    kernel32::RecentHolders recent;
    const Clock::time_point t0 = Clock::now();
    EXPECT_FALSE(recent.InBurst(t0)) << "no index yet";
    recent.HeldNow(getpid(), "", 0, t0);
    recent.CallEnded(t0 + 1ms);
    struct Case {
        const char *what;
        Clock::duration after;  // since the call ended
        bool inBurst;
    };
    for (const Case &c : {Case{"the next port of a sweep", 10us, true},
                          Case{"just inside the gap", gap - 1us, true},
                          Case{"a pause as long as the gap", gap, false},
                          Case{"a second click", 300ms, false}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(recent.InBurst(t0 + 1ms + c.after), c.inBurst);
    }
    // Calls that keep coming close together never stretch one scan past its lifetime.
    recent.CallEnded(t0 + lifetime - 5ms);
    EXPECT_TRUE(recent.InBurst(t0 + lifetime - 1ms));
    EXPECT_FALSE(recent.InBurst(t0 + lifetime + 1ms));
}

TEST_F(Holders, AHolderThatOpensBetweenTheIndexAndTheClaimIsSeen)
{
    for (int round = 0; round < 20; ++round) {
        HANDLE h = OpenCom("COM1");  // its fresh scan is kept for COM2
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        HolderProcess late(second.SlavePath(), HoldMode::PlainOpen);
        ASSERT_TRUE(late.Holding());
        EXPECT_EQ(OpenCom("COM2"), INVALID_HANDLE_VALUE);
        EXPECT_EQ(DescriptorsOn(second.SlavePath()), 0);
    }
}

TEST_F(Holders, AnIndexFromAnEarlierBurstIsNeverUsedBeforeOpening)
{
    HANDLE h = OpenCom("COM1");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    HolderProcess holder(second.SlavePath(), HoldMode::PlainOpen);
    ASSERT_TRUE(holder.Holding());
    std::this_thread::sleep_for(kernel32::RecentHolders::Gap + 20ms);  // the burst is over
    OpenWatch watch;
    watch.Add(second.SlavePath());
    EXPECT_EQ(OpenCom("COM2"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(watch.Opens(), 0) << "the port in use was opened: an old index was believed";
}

TEST_F(Holders, AUartWithoutHardwareIsRefusedWithoutOpening)
{
    // sysfs as the kernel lays it out for a ttyS node whose UART type is 0.
    DeviceFolder sys;
    const dev_t device = DeviceOf(second.SlavePath());
    const auto node = sys.Root() / (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
    std::filesystem::create_directory(node);
    std::ofstream(node / "type") << "0\n";
    kernel32::SerialPorts ports(kernel32::MachineView{"/dev", "/proc/tty/drivers", sys.Root()});
    OpenWatch watch;
    watch.Add(second.SlavePath());
    EXPECT_FALSE(ports.Claim(second.SlavePath()));
    EXPECT_EQ(watch.Opens(), 0);
    std::ofstream(node / "type") << "4\n";
    EXPECT_TRUE(ports.Claim(second.SlavePath())) << "a UART of type 4 is one";
}

}  // namespace
