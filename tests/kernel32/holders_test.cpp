// The look at /proc for other holders of a port: nobody missed, no flag taken
// over, nothing opened that was not judged, no hang, one scan serving a sweep.
#include "com_outcome.h"
#include "lookups.h"
#include "port_holders.h"
#include "process_look.h"
#include "pseudo_terminal.h"
#include "serial_port.h"
#include "stalled_fs.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <sys/wait.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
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

bool Lists(const std::vector<pid_t> &pids, pid_t pid)
{
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

class Holders : public ::testing::Test {
protected:
    Holders()
    {
        prefix.Link(1, first.SlavePath());
        prefix.Link(2, second.SlavePath());
    }

    std::filesystem::path Com(int number) const { return prefix.DosDevices() / ("com" + std::to_string(number)); }

    WinePrefix prefix;
    PseudoTerminal first, second;
};

void NoteChild(int) {}

// Neither gone nor ended and waiting to be reaped.
bool StillRunning(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

int ThreadsOfThisProcess()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

TEST_F(Holders, EveryKindOfHolderMakesThePortRedInEverySweep)
{
    struct Case {
        const char *what;
        HoldMode mode;
        std::string at;  // the holder's own path to the port, for the kinds that have one
    };
    const Case cases[] = {
        {"plain open, no lock", HoldMode::PlainOpen, {}},
        {"flock", HoldMode::Flock, {}},
        {"TIOCEXCL", HoldMode::Exclusive, {}},
        {"another Portlotse", HoldMode::StandIn, {}},
        {"behind 2000 other descriptors", HoldMode::Crowded, {}},
        {"a thread whose main thread has exited", HoldMode::Orphaned, {}},
        {"a thread with a descriptor table of its own", HoldMode::OwnTableThread, {}},
        {"its controlling terminal, held only through /dev/tty", HoldMode::ControllingTerminal, {}},
        {"/dev/zigbee in another mount namespace", HoldMode::BoundElsewhere, "/dev/zigbee"},
        {"/dev/usb/ttyUSB0 in another mount namespace", HoldMode::BoundElsewhere, "/dev/usb/ttyUSB0"},
        {"a bind mount whose link is 63 bytes", HoldMode::BoundElsewhere, DevicePathOfLength(63)},
        {"a bind mount whose link is 64 bytes", HoldMode::BoundElsewhere, DevicePathOfLength(64)},
        {"a bind mount whose link is 200 bytes", HoldMode::BoundElsewhere, DevicePathOfLength(200)},
        {"a bind mount whose link is 4000 bytes", HoldMode::BoundElsewhere, DevicePathOfLength(4000)},
        {"an io_uring ring it was registered with, its descriptor closed", HoldMode::RingRegistered, {}},
        {"an io_uring ring it was opened into", HoldMode::RingSlot, {}},
        {"a bind mount in another mount namespace, detached since", HoldMode::BoundDetached, "/dev/zigbee"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kernel32::SerialPorts ports;
        HolderProcess holder(c.mode == HoldMode::StandIn ? "COM2" : second.SlavePath(), c.mode, c.at);
        ASSERT_TRUE(holder.Holding());
        OpenWatch watch;
        watch.Add(second.SlavePath());
        int green = 0;
        for (int sweep = 0; sweep < 20; ++sweep) {
            // In the first sweep COM2's look uses the index of COM1's fresh
            // scan; each later one, a port asked again, makes its own.
            std::optional<kernel32::ExclusivePort> free;
            if (sweep == 0)
            {
                free = ports.Claim(Com(1));
                ASSERT_TRUE(free);
            }
            green += ports.Claim(Com(2)).has_value();
            const kernel32::ClaimNote *note = ports.LastClaim(Com(2));
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->reason, poInUse);
            EXPECT_TRUE(Lists(note->holders, holder.Pid())) << "the scan did not name the holder";
        }
        EXPECT_EQ(green, 0) << "the held port showed free in " << green << " of 20 sweeps";
        EXPECT_EQ(watch.Opens(), 0) << "the port in use was opened";
    }
}

TEST_F(Holders, WhatOpensNoTerminalOrAnotherOneLeavesThePortFreeInEverySweep)
{
    struct Case {
        const char *what;
        HoldMode mode;
    };
    for (const Case &c : {Case{"an O_PATH descriptor only", HoldMode::PathOnly},
                          Case{"its twin in a devpts instance of a container", HoldMode::DevptsTwin}}) {
        SCOPED_TRACE(c.what);
        HolderProcess other(second.SlavePath(), c.mode);
        if (!other.Holding() && c.mode == HoldMode::DevptsTwin)
            GTEST_SKIP() << "a devpts instance of its own needs root and mount namespaces";
        ASSERT_TRUE(other.Holding());
        kernel32::SerialPorts ports;
        int green = 0;
        for (int sweep = 0; sweep < 20; ++sweep)
            green += ports.Claim(Com(2)).has_value();
        EXPECT_EQ(green, 20) << "the free port showed in use in " << 20 - green << " of 20 sweeps";
    }
}

// What the kernel shows of busy rings (their fdinfo without the file list
// now and then) must not make free ports red, nor flap: a sweep compared
// with the last would claim a change nothing made.
TEST_F(Holders, BesideRingsOfOtherProgramsFreePortsStayGreenAndAPortARingHoldsIsRed)
{
    struct Case {
        const char *what;
        RingSetup setup;
        bool com2Held;
    };
    for (const Case &c : {Case{"a busy ring", {RingWork::BusyNops, 1, {}, false}, false},
                          Case{"a busy ring whose queue a kernel thread polls", {RingWork::SqPoll, 1, {}, false}, false},
                          Case{"three busy rings", {RingWork::BusyNops, 3, {}, false}, false},
                          Case{"another user's busy ring", {RingWork::BusyNops, 1, {}, true}, false},
                          Case{"an idle ring holding a file unlinked since", {RingWork::UnlinkedFile, 1, {}, false}, false},
                          Case{"a busy ring holding COM2", {RingWork::BusyNops, 1, second.SlavePath(), false}, true}}) {
        SCOPED_TRACE(c.what);
        if (c.setup.otherUser && geteuid() != 0) {
            std::printf("[ SKIPPED  ] %s: needs root, to run a ring as another user\n", c.what);
            continue;
        }
        RingProgram rings(c.setup);
        ASSERT_TRUE(rings.Running()) << "io_uring is not to be had here";
        int green1 = 0, green2 = 0, named = 0;
        for (int sweep = 0; sweep < 20; ++sweep) {
            HANDLE h = OpenCom("COM1");
            green1 += h != INVALID_HANDLE_VALUE;
            CloseHandle(h);
            h = OpenCom("COM2");
            green2 += h != INVALID_HANDLE_VALUE;
            CloseHandle(h);
            const auto attempt = kernel32::LastComAttempt(2);
            named += attempt && attempt->Outcome == poInUse && attempt->Holders.size() == 1 &&
                     attempt->Holders[0].Pid == rings.Pid();
            std::this_thread::sleep_for(kernel32::RecentHolders::Gap);  // each sweep one of its own
        }
        EXPECT_EQ(green1, 20) << "the free COM1 showed red in " << 20 - green1 << " of 20 sweeps";
        EXPECT_EQ(green2, c.com2Held ? 0 : 20) << "COM2 was green in " << green2 << " of 20 sweeps";
        if (c.com2Held) {
            EXPECT_EQ(named, 20) << "the ring's program was not named as COM2's holder";
        }
    }
}

TEST_F(Holders, APortInADevptsInstanceIsFreeWhileItsTwinOnTheHostIsHeld)
{
    HolderProcess host(second.SlavePath(), HoldMode::PlainOpen);
    ASSERT_TRUE(host.Holding());
    const int green = RunInChild([&] {
        const std::string twin = DevptsTwin(second.SlavePath());
        if (twin.empty())
            return 255;
        kernel32::SerialPorts ports;
        int claimed = 0;
        for (int sweep = 0; sweep < 20; ++sweep)
            claimed += ports.Claim(twin).has_value();
        return claimed;
    });
    if (green == 255)
        GTEST_SKIP() << "a devpts instance of its own needs root and mount namespaces";
    EXPECT_EQ(green, 20) << "the container's free port showed in use in " << 20 - green << " of 20 sweeps";
}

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
    // A holder that ended meanwhile leaves the port free: then a green is right.
    ASSERT_TRUE(StillRunning(holder.Pid())) << "the holder ended during the probes (" << green << " green)";
    EXPECT_EQ(green, 0) << "the held port showed free in " << green << " of 300 probes";
}

TEST_F(Holders, AStalledFileSystemUnderDevNeitherStallsTheSweepNorFoolsIt)
{
    StalledFsHolder holder(second.SlavePath());
    if (!holder.Holding())
        GTEST_SKIP() << "no FUSE file system could be mounted here (needs root and /dev/fuse)";
    holder.Stall();
    // In a child, so that a sweep that hangs is seen as one and ended.
    const int status = RunInChildWithin([&] {
        kernel32::SerialPorts ports;
        if (!ports.Claim(Com(1)))
            return 1;
        if (ports.Claim(Com(2)) || ports.LastClaim(Com(2))->reason != poInUse ||
            !Lists(ports.LastClaim(Com(2))->holders, holder.Pid()))
            return 2;
        return 0;
    }, 2s);
    EXPECT_NE(status, -1) << "the sweep hung on the stalled file system";
    EXPECT_NE(status, 1) << "the free port was not claimed";
    EXPECT_NE(status, 2) << "the port held through the stalled file system was not seen";
    EXPECT_EQ(status, 0);
}

// A lookup that hangs is abandoned once; later sweeps do not pile up
// threads of their own behind the same stalled name. While the holder is
// stopped no scan on the machine is complete, so holder tests run at the
// same time (ctest -j) see LookFailed.
TEST_F(Holders, ARingFileOnAStalledFileSystemLeavesOneLookupHangingNotOnePerSweep)
{
    StalledFsHolder holder(second.SlavePath(), true);
    if (!holder.Holding())
        GTEST_SKIP() << "no FUSE file system or io_uring ring here (needs root, /dev/fuse and io_uring)";
    holder.Stall();
    const int status = RunInChildWithin([&] {
        kernel32::SerialPorts ports;
        int afterFirst = 0;
        for (int sweep = 0; sweep < 20; ++sweep) {
            if (ports.Claim(Com(1)) || ports.LastClaim(Com(1))->reason != poLookFailed)
                return 1;
            if (sweep == 0)
                afterFirst = ThreadsOfThisProcess();
        }
        // A lookup thread may still be on its way out.
        return ThreadsOfThisProcess() > afterFirst + 2 ? 2 : 0;
    }, 60s);
    EXPECT_NE(status, -1) << "the sweeps hung on the stalled file system";
    EXPECT_NE(status, 1) << "a port was called free while a ring's file could not be judged";
    EXPECT_NE(status, 2) << "every sweep left another thread hanging";
    EXPECT_EQ(status, 0);
}

// Lookups asked together run side by side; one of them that hangs is given
// up once the others have answered, and alone.
TEST(StalledLookups, LookupsAskedTogetherRunSideBySideAndOneThatHangsIsGivenUpAlone)
{
    const int status = RunInChildWithin([] {
        int never[2];
        if (pipe(never) != 0)
            return 9;
        std::atomic<int> running{0}, most{0};
        std::vector<std::pair<std::string, std::function<int()>>> lookups;
        for (int i = 0; i < 4; ++i)
            lookups.emplace_back("answers " + std::to_string(i), [&running, &most, i] {
                most = std::max(most.load(), ++running);
                std::this_thread::sleep_for(150ms);
                --running;
                return i;
            });
        lookups.emplace_back("hangs", [fd = never[0]] {
            char byte;
            return static_cast<int>(read(fd, &byte, 1));
        });
        const kernel32::Lookups asked;
        const auto answers = asked.AskEach<int>(std::move(lookups));
        for (int i = 0; i < 4; ++i)
            if (!answers[i] || *answers[i] != i)
                return 1;
        if (answers[4])
            return 2;
        return most >= 2 ? 0 : 3;
    }, 5s);
    EXPECT_NE(status, -1) << "the lookups hung";
    EXPECT_NE(status, 1) << "a lookup that answered was given up";
    EXPECT_NE(status, 2) << "the lookup that hangs gave an answer";
    EXPECT_NE(status, 3) << "the lookups ran one after the other";
    EXPECT_EQ(status, 0);
}

// Time a lookup spends waiting for a processor is no time it had: on a
// core that others keep busy, with a small share of it (a niced program), a
// lookup that answers is never given up.
TEST(StalledLookups, ALookupThatWaitsOnlyForAProcessorIsNeverGivenUp)
{
    const int status = RunInChildWithin([] {
        cpu_set_t allowed, one;
        CPU_ZERO(&one);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return 2;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        if (sched_setaffinity(0, sizeof one, &one) != 0)
            return 2;
        std::atomic<bool> stop{false};
        std::vector<std::thread> busy;
        for (int i = 0; i < 4; ++i)
            busy.emplace_back([&stop] {
                while (!stop)
                    ;
            });
        // This thread, and the lookup threads it starts, at the least share.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
        const kernel32::Lookups lookups;
        int answered = 0;
        for (int i = 0; i < 5; ++i)
            answered += lookups.Ask<int>("lookup " + std::to_string(i), [] { return 1; }) ? 1 : 0;
        stop = true;
        for (std::thread &thread : busy)
            thread.join();
        return answered == 5 ? 0 : 1;
    }, 120s);
    EXPECT_NE(status, 2) << "could not keep to one processor";
    EXPECT_EQ(status, 0) << "a lookup that only waited for a processor was given up";
}

TEST(StalledLookups, AFileSystemThatStopsAnsweringMakesOnlyItsPortsRedAndTheSweepEnds)
{
    StallingFolder stalled;
    if (!stalled.Mounted())
        GTEST_SKIP() << "no FUSE file system could be mounted here (needs root and /dev/fuse)";
    WinePrefix prefix;
    PseudoTerminal free1, free2;
    prefix.Link(1, free1.SlavePath());
    prefix.Link(2, free2.SlavePath());
    prefix.Link(3, stalled.Path() / "ttyUSB0");
    const TPortOutcome allStalled[8] = {poNoAnswer, poNoAnswer, poNoAnswer,
                                        poNoAnswer, poNoAnswer, poNoAnswer,
                                        poNoAnswer, poNoAnswer};
    const TPortOutcome com3Stalled[8] = {poOpened,  poOpened,  poNoAnswer,
                                         poNoEntry, poNoEntry, poNoEntry,
                                         poNoEntry, poNoEntry};
    struct Case {
        const char *what;
        const char *prefix;  // WINEPREFIX; unset when empty
        std::string home;
        const TPortOutcome *expected;
    };
    stalled.Stall();
    for (const Case &c : {Case{"WINEPREFIX on it", stalled.Path().c_str(), "/root", allStalled},
                          Case{"HOME on it, no WINEPREFIX", "", stalled.Path().string(), allStalled},
                          Case{"COM3's link into it", prefix.Root().c_str(), "/root", com3Stalled}}) {
        SCOPED_TRACE(c.what);
        // In a child, so that a sweep that hangs is seen as one and ended,
        // and so that its end, with a lookup still stuck, is seen to come.
        const int wrong = RunInChildWithin([&] {
            if (*c.prefix)
                setenv("WINEPREFIX", c.prefix, 1);
            else
                unsetenv("WINEPREFIX");
            setenv("HOME", c.home.c_str(), 1);
            // Twice: the second sweep meets the lookup still stuck from the first.
            for (int sweep = 0; sweep < 2; ++sweep) {
                for (int port = 1; port <= 8; ++port) {
                    HANDLE h = OpenCom(("COM" + std::to_string(port)).c_str());
                    CloseHandle(h);
                    const auto attempt = kernel32::LastComAttempt(static_cast<unsigned>(port));
                    if (!attempt || attempt->Outcome != c.expected[port - 1] ||
                        (h != INVALID_HANDLE_VALUE) != (c.expected[port - 1] == poOpened))
                        return port;
                }
            }
            return 0;
        }, 2s);
        EXPECT_NE(wrong, -1) << "the sweeps, or the end of the process, hung on the stalled file system";
        EXPECT_EQ(wrong, 0) << "COM" << wrong << " is not what it should be";
    }
}

// A sweep of COM1..COM8 in this process: 0 when each port is as `expected`
// (COM1 and COM2 free, the rest without entry), else the first port that is not.
int SweepIsRight()
{
    for (int port = 1; port <= 8; ++port) {
        HANDLE h = OpenCom(("COM" + std::to_string(port)).c_str());
        CloseHandle(h);
        const auto attempt = kernel32::LastComAttempt(static_cast<unsigned>(port));
        const auto expected = port <= 2 ? poOpened : poNoEntry;
        if (!attempt || attempt->Outcome != expected || (h != INVALID_HANDLE_VALUE) != (port <= 2))
            return port;
    }
    return 0;
}

// A file system that answers every request, however slowly, is no stalled one.
TEST(SlowLookups, APrefixOnAFileSystemThatAnswersSlowlyGivesRightAnswers)
{
    PseudoTerminal free1, free2;
    for (auto delay : {25ms, 100ms}) {
        SCOPED_TRACE(std::to_string(delay.count()) + " ms a request");
        SlowPrefix prefix(delay, {free1.SlavePath(), free2.SlavePath()});
        if (!prefix.Mounted())
            GTEST_SKIP() << "no FUSE file system could be mounted here (needs root and /dev/fuse)";
        const unsigned before = prefix.Requests();
        const auto start = std::chrono::steady_clock::now();
        const int wrong = RunInChildWithin([&] {
            setenv("WINEPREFIX", prefix.Path().c_str(), 1);
            return SweepIsRight();
        }, 120s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const unsigned requests = prefix.Requests() - before;
        // A figure, not a bound: how long a sweep takes on such a prefix.
        std::printf("sweep_ms[request_ms=%d]: %lld, requests: %u\n", static_cast<int>(delay.count()),
                    static_cast<long long>(took.count()), requests);
        EXPECT_EQ(wrong, 0) << "COM" << wrong << " is not what it should be";
        // One request for the dosdevices folder, one for each missing link
        // and three for each link there (its name, its open, where it
        // leads): 15. Looking the folder up again for each port makes 23 and more.
        EXPECT_LE(requests, 17u) << "the prefix or its dosdevices folder was looked up again for each port";
    }
}

// A server that stops between two sweeps: the sweep that looked before
// stays right (a dangling link too: where it ends), the next says `Pfad
// antwortet nicht` for every port and ends.
TEST(SlowLookups, AServerThatStopsAfterTheSweepsLookMakesTheNextSweepNoAnswer)
{
    PseudoTerminal free1, free2;
    SlowPrefix prefix(25ms, {free1.SlavePath(), free2.SlavePath(), "/dev/portlotse-gone"});
    if (!prefix.Mounted())
        GTEST_SKIP() << "no FUSE file system could be mounted here (needs root and /dev/fuse)";
    const int wrong = RunInChildWithin([&] {
        setenv("WINEPREFIX", prefix.Path().c_str(), 1);
        HANDLE first = OpenCom("COM1");
        prefix.Stop();
        for (int port = 2; port <= 8; ++port) {
            HANDLE h = OpenCom(("COM" + std::to_string(port)).c_str());
            CloseHandle(h);
            const auto attempt = kernel32::LastComAttempt(static_cast<unsigned>(port));
            const TPortOutcome expected = port == 2 ? poOpened : port == 3 ? poMissing : poNoEntry;
            if (!attempt || attempt->Outcome != expected ||
                (port == 3 && attempt->Device != "/dev/portlotse-gone"))
                return port;
        }
        CloseHandle(first);
        std::this_thread::sleep_for(200ms);  // a new sweep
        for (int port = 1; port <= 8; ++port) {
            HANDLE h = OpenCom(("COM" + std::to_string(port)).c_str());
            const auto attempt = kernel32::LastComAttempt(static_cast<unsigned>(port));
            if (h != INVALID_HANDLE_VALUE || !attempt || attempt->Outcome != poNoAnswer)
                return 10 + port;
        }
        return 0;
    }, 4s);
    prefix.Resume();
    EXPECT_NE(wrong, -1) << "the sweep, or the end of the process, hung on the stopped server";
    EXPECT_EQ(wrong, 0) << (wrong > 10 ? "in the sweep after the stop, COM" : "in the sweep of the stop, COM")
                        << wrong % 10 << " is not what it should be";
}

// Time in which the program did not run (stopped, a paused machine) is no
// time a file system kept it waiting.
TEST(SlowLookups, AProgramPausedWithItsFileSystemInsideALookupGivesRightAnswers)
{
    PseudoTerminal free1, free2;
    SlowPrefix prefix(25ms, {free1.SlavePath(), free2.SlavePath()});
    if (!prefix.Mounted())
        GTEST_SKIP() << "no FUSE file system could be mounted here (needs root and /dev/fuse)";
    struct Case {
        const char *what;
        bool serverToo;
    };
    for (const Case &c : {Case{"the program and its file system's server", true}, Case{"the program alone", false}}) {
        SCOPED_TRACE(c.what);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        const pid_t program = fork();
        if (program == 0) {
            close(go[1]);
            char byte;
            if (read(go[0], &byte, 1) != 1)
                _exit(100);
            setenv("WINEPREFIX", prefix.Path().c_str(), 1);
            _exit(SweepIsRight());
        }
        close(go[0]);
        ASSERT_EQ(write(go[1], "g", 1), 1);
        close(go[1]);
        // Each request takes 25 ms and a sweep makes dozens: 150 ms in, it
        // is inside one.
        std::this_thread::sleep_for(150ms);
        kill(program, SIGSTOP);
        if (c.serverToo)
            prefix.Stop();
        std::this_thread::sleep_for(1s);
        if (c.serverToo)
            prefix.Resume();
        kill(program, SIGCONT);
        int status = 0;
        ASSERT_EQ(waitpid(program, &status, 0), program);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "COM" << WEXITSTATUS(status) << " is not what it should be";
    }
}

TEST_F(Holders, ATargetSwappedBetweenAPortAndABaitNeverGetsTheBaitOpened)
{
    DeviceFolder baits;
    const auto file = baits.Root() / "file", fifo = baits.Root() / "fifo", null = baits.Root() / "null";
    std::ofstream(file.string()) << "bait\n";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::filesystem::path> targets{first.SlavePath(), file, first.SlavePath(), fifo};
    if (baits.CopyNode("null", "/dev/null")) {  // a char device that is no terminal (needs root)
        targets.push_back(first.SlavePath());
        targets.push_back(null);
    }
    OpenWatch watch;
    for (const auto &bait : {file, fifo, null})
        if (std::filesystem::exists(bait))
            watch.Add(bait.string());

    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const auto swap = prefix.DosDevices() / "com1.new";
        for (std::size_t i = 0; !done; ++i) {
            std::filesystem::remove(swap);
            std::filesystem::create_symlink(targets[i % targets.size()], swap);
            std::filesystem::rename(swap, Com(1));  // atomic: the link is always there
            // Dwells of varied length, so that the claims cannot fall into step with the swaps.
            std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 40));
        }
    });
    kernel32::SerialPorts ports;
    int claimed = 0, refused = 0;
    // 200 sweeps, and more until the port itself was claimed now and then:
    // judging a bait is quicker than a claim, so baits come up more often.
    for (int sweep = 0; sweep < 200 || (claimed < 10 && sweep < 10000); ++sweep) {
        claimed += ports.Claim(Com(1)).has_value();
        refused += ports.LastClaim(Com(1))->reason == poNotAPort;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(watch.Opens(), 0) << "a bait was opened";
    EXPECT_GE(claimed, 10) << "the port itself was hardly ever claimed: the test proves little";
    EXPECT_GT(refused, 0) << "no bait was ever judged: the test proves nothing";
}

// Lowers this process's descriptor limit so that exactly `count` are free below it.
void LeaveFreeDescriptors(int count)
{
    for (int limit = 1;; ++limit) {
        int used = 0;
        for (int fd = 0; fd < limit; ++fd)
            used += fcntl(fd, F_GETFD) != -1;
        if (limit - used == count) {
            rlimit lowered{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            setrlimit(RLIMIT_NOFILE, &lowered);
            return;
        }
    }
}

TEST_F(Holders, RunningShortOfDescriptorsNeverShowsAHeldPortFree)
{
    HolderProcess holder(second.SlavePath(), HoldMode::PlainOpen);
    ASSERT_TRUE(holder.Holding());
    for (int free : {0, 1, 2, 3, 4, 6}) {
        SCOPED_TRACE(std::to_string(free) + " descriptors free");
        EXPECT_EQ(RunInChild([&] {
                      LeaveFreeDescriptors(free);
                      return OpenCom("COM2") != INVALID_HANDLE_VALUE ? 1 : 0;
                  }),
                  0)
            << "a failed look was taken for no holder";
    }
}

// A look that could not be made says why, never that the port is no port.
TEST_F(Holders, ALookThatCouldNotBeMadeSaysWhy)
{
    kernel32::SerialPorts ports(kernel32::MachineView{"/dev", "/proc/tty/no-drivers-here", "/sys/dev/char"});
    EXPECT_FALSE(ports.Claim(Com(1)));
    EXPECT_EQ(ports.LastClaim(Com(1))->reason, poLookIncomplete)
        << "an unread list of terminal drivers (/proc mounted subset=pid) was taken for an empty one";
    for (int free : {0, 1}) {
        SCOPED_TRACE(std::to_string(free) + " descriptors free");
        EXPECT_EQ(RunInChild([&] {
                      LeaveFreeDescriptors(free);
                      HANDLE h = OpenCom("COM1");
                      const auto attempt = kernel32::LastComAttempt(1);
                      return h == INVALID_HANDLE_VALUE && attempt &&
                                     attempt->Outcome == poNoResources
                                 ? 0
                                 : 1;
                  }),
                  0);
    }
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
    EXPECT_TRUE(index.Complete());
    EXPECT_EQ(index.Holders(DeviceOf(first.SlavePath())), std::vector<pid_t>{one.Pid()});
    EXPECT_EQ(index.Holders(DeviceOf(second.SlavePath())), std::vector<pid_t>{other.Pid()});
}

TEST(HolderLinks, EveryLinkUnderDevAndTheAskedPathAreJudged)
{
    struct Case {
        const char *link;
        const char *asked;
        bool judged;
    };
    for (const Case &c : {Case{"/dev/pts/3", "", true}, Case{"/dev/ttyUSB0", "", true},
                          Case{"/dev/zigbee", "", true}, Case{"/dev/usb/ttyUSB0", "", true},
                          Case{"/dev/serial0 (deleted)", "", true}, Case{"/dev/null", "", true},
                          Case{"/tmp/dev/port", "/tmp/dev/port", true}, Case{"/tmp/dev/port", "", false},
                          Case{"socket:[123]", "", false}, Case{"pipe:[7]", "", false},
                          Case{"/mnt/nfs/dev/ttyS0", "", false}, Case{"/dev/", "", false},
                          Case{"/devices/ttyS0", "", false}}) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(kernel32::MayNameDevice(c.link, c.asked), c.judged);
    }
}

TEST(RingListing, TheFilesOfARingAreReadFromItsFdinfoOrItIsNoAnswer)
{
    const std::string head = "pos:\t0\nflags:\t02000002\nmnt_id:\t17\nino:\t931102\nSqMask:\t0x3\n"
                             "CQEs:\t1\n    0: user_data:0, res:0, flag:0\nSqThread:\t-1\nSqWorkTime:\t0\n";
    const std::string tail = "UserBufs:\t0\nPollList:\nCqOverflowList:\nNAPI:\tdisabled\n";
    struct Case {
        const char *what;
        std::string text;
        bool listed;
        std::vector<std::string> files;
    };
    for (const Case &c : {Case{"one slot", head + "UserFiles:\t1\n    0: /dev/pts/2\n" + tail, true, {"/dev/pts/2"}},
                          Case{"slots with gaps, names with blanks",
                               head + "UserFiles:\t9\n    0: /dev/ttyUSB0\n    8: /dev/my\\040port\n" + tail, true,
                               {"/dev/ttyUSB0", "/dev/my port"}},
                          Case{"a table with no file in it", head + "UserFiles:\t0\n" + tail, true, {}},
                          Case{"a ring too busy to list its files", head + tail, false, {}},
                          Case{"an older kernel: every slot, last names only",
                               head + "UserFiles:\t3\n    0: ttyUSB0\n    1: <none>\n    2: 2\n" + tail, true,
                               {"ttyUSB0", "2"}},
                          Case{"an older kernel's ring too busy to list its slots", head + "UserFiles:\t3\n" + tail,
                               false, {}}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> files;
        EXPECT_EQ(kernel32::ParseRingFiles(c.text, files), c.listed);
        EXPECT_EQ(files, c.files);
    }
    struct Place {
        const char *name, *asked;
        std::vector<std::string> candidates;
    };
    for (const Place &p : {Place{"/dev/ttyUSB0", "/dev/ttyS0", {"/dev/ttyUSB0"}},
                           Place{"ttyUSB0", "/dev/ttyS0", {"/dev/ttyUSB0"}},
                           Place{"2", "/dev/ttyS0", {"/dev/pts/2"}},
                           Place{"com1", "/tmp/coms/com1", {"/tmp/coms/com1", "/dev/com1"}},
                           Place{"..", "/dev/ttyS0", {}}}) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(kernel32::RingFileCandidates(p.name, p.asked), p.candidates);
    }
    unsigned flags = 0;
    EXPECT_TRUE(kernel32::ReadFlags("pos:\t0\nflags:\t012100002\nmnt_id:\t26\n", flags));
    EXPECT_EQ(flags, 012100002u);
    EXPECT_FALSE(kernel32::ReadFlags("pos:\t0\n", flags));
}

// A clock the test moves, and a scan that only counts and takes the time it is told.
struct FakeMachine {
    kernel32::RecentHolders::Clock::time_point now{std::chrono::hours(1)};
    std::chrono::milliseconds scanTakes{5};
    kernel32::RecentHolders recent{[this] { return now; },
                                   [this](pid_t, const std::string &) {
                                       now += scanTakes;
                                       return kernel32::HolderIndex();
                                   }};
    // One call of CreateFileA: the look before opening, and the fresh one when it claims.
    void Call(dev_t device, bool claims)
    {
        recent.CallStarted();
        recent.BeforeOpen(1, "/dev/pts/1", device);
        if (claims)
            recent.Fresh(1, "/dev/pts/1", device);
        now += 1ms;
        recent.CallEnded();
    }
    // A call for a port that is missing: no look at all.
    void LooklessCall()
    {
        recent.CallStarted();
        now += 10us;
        recent.CallEnded();
    }
};

TEST(HolderSweep, TheKeptIndexServesOnlyTheCallsOfOneSweep)
{
    struct Case {
        const char *what;
        std::chrono::microseconds pause;  // between the first call's end and the second call
        unsigned scans;                   // for two ports, the first claimed
        bool missingBetween = false;      // the second call comes right after one for a missing port
    };
    for (const Case &c : {Case{"the next port of a sweep", 10us, 2},
                          Case{"just inside the gap", kernel32::RecentHolders::Gap - 1us, 2},
                          Case{"a pause as long as the gap", kernel32::RecentHolders::Gap, 3},
                          Case{"a second click", 300ms, 3},
                          Case{"a missing port between two of a sweep", 10us, 2, true},
                          Case{"a second click whose sweep begins at a missing port", 300ms, 3, true}}) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        machine.Call(makedev(136, 1), true);
        machine.now += c.pause;
        if (c.missingBetween)
            machine.LooklessCall();
        machine.Call(makedev(136, 2), false);
        EXPECT_EQ(machine.recent.Scans(), c.scans);
    }
}

TEST(HolderSweep, ASweepMakesOneScanPlusOnePerClaimEvenWhenScansAreSlow)
{
    for (auto scanTakes : {5ms, 400ms, 1500ms, 3000ms}) {
        SCOPED_TRACE(std::to_string(scanTakes.count()) + " ms a scan");
        FakeMachine machine;
        machine.scanTakes = scanTakes;
        // COM1 and COM2 free, COM3 held, COM4..COM8 missing (never looked for).
        machine.Call(makedev(136, 1), true);
        machine.Call(makedev(136, 2), true);
        machine.Call(makedev(136, 3), false);
        EXPECT_EQ(machine.recent.Scans(), 3u);
        // The same port asked again in the same sweep is looked at afresh.
        machine.Call(makedev(136, 3), false);
        EXPECT_EQ(machine.recent.Scans(), 4u);
    }
}

TEST(HolderSweep, CallsThatKeepComingNeverStretchAnIndexPastItsLifetime)
{
    FakeMachine machine;
    machine.Call(makedev(136, 1), true);
    unsigned device = 2;
    while (machine.recent.Scans() == 2)  // ports that are refused reuse the index
        machine.Call(makedev(136, device++), false);
    const auto elapsed = machine.now.time_since_epoch() - std::chrono::hours(1);
    EXPECT_GE(elapsed, kernel32::RecentHolders::Lifetime);
    EXPECT_LE(elapsed, kernel32::RecentHolders::Lifetime + 20ms);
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

TEST_F(Holders, AnIndexFromAnEarlierSweepIsNeverUsedBeforeOpening)
{
    HANDLE h = OpenCom("COM1");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    HolderProcess holder(second.SlavePath(), HoldMode::PlainOpen);
    ASSERT_TRUE(holder.Holding());
    std::this_thread::sleep_for(kernel32::RecentHolders::Gap + 20ms);  // the sweep is over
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
    EXPECT_EQ(ports.LastClaim(second.SlavePath())->reason, poNoHardware);
    EXPECT_EQ(watch.Opens(), 0);
    std::ofstream(node / "type") << "4\n";
    EXPECT_TRUE(ports.Claim(second.SlavePath())) << "a UART of type 4 is one";
    EXPECT_EQ(ports.LastClaim(second.SlavePath())->reason, poOpened);
}

}  // namespace
