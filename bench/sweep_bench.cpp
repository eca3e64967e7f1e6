// One sweep of COM1..COM8 through the probe, against fuser on the same eight
// paths and against the floor: one shared look at /proc for the eight
// devices plus their opens. Measured with N extra idle processes of 20
// descriptors each (N = 0, 200, 1000), the three interleaved, in two mixes:
// all /dev/null (every descriptor a device to judge, the worst case) and as
// on a desktop (sockets, pipes, an eventfd, an epoll, a memfd, regular
// files, three /dev/null and /dev/urandom); then one scan
// of /proc on one core and on all the process may use. Each of these quiet,
// and then with as many busy loops as the process may use cores (load=busy,
// at N = 0 and 1000): a busy desktop. Then a sweep whose scans take longer
// than the kept index lives, for the scans it makes; last, a sweep over a
// prefix on a FUSE file system that answers each request after 25 ms.
// Prefix: COM1 and COM2 free pseudo-terminals, COM3 held by another process,
// COM4..COM8 missing.
#include "sweeps.h"
#include "port_holders.h"
#include "pseudo_terminal.h"
#include "serial_port.h"
#include "stalled_fs.h"
#include "tools.h"

#include <sched.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsOf(const std::function<void()> &body)
{
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

enum class Mix { DevNull, Desktop };

const char *NameOf(Mix mix) { return mix == Mix::DevNull ? "devnull" : "desktop"; }

// 20 descriptors as a desktop process has them.
void OpenDesktopMix(const char *regularFile)
{
    for (int i = 0; i < 3; ++i)
        open("/dev/null", O_RDWR);
    int pair[2];
    for (int i = 0; i < 2; ++i) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
        pipe(pair);
    }
    eventfd(0, 0);
    epoll_create1(0);
    memfd_create("bench", 0);
    open("/dev/urandom", O_RDONLY);
    for (int i = 0; i < 5; ++i)
        open(regularFile, O_RDONLY);
}

// A child that dies with this process and keeps none of its descriptors from
// `firstClosed` on; it lives in `life`, which never returns.
template <class Life>
pid_t StartChild(unsigned firstClosed, Life life)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(0);
        syscall(SYS_close_range, firstClosed, ~0u, 0u);
        life();
        _exit(0);
    }
    return pid;
}

void StopChild(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Idle processes, each holding 20 descriptors; killed by pid when done.
class IdleProcesses {
public:
    explicit IdleProcesses(std::string regularFile) : regularFile_(std::move(regularFile)) {}
    ~IdleProcesses() { Resize(0); }

    // The mix of processes started from now on.
    void Use(Mix mix)
    {
        Resize(0);
        mix_ = mix;
    }

    void Resize(std::size_t count)
    {
        while (pids_.size() < count)
            pids_.push_back(StartChild(3u, [this] {  // nothing of the parent's, no port
                if (mix_ == Mix::Desktop)
                    OpenDesktopMix(regularFile_.c_str());
                else
                    for (int i = 0; i < 20; ++i)
                        open("/dev/null", O_RDONLY);
                for (;;)
                    pause();
            }));
        while (pids_.size() > count) {
            StopChild(pids_.back());
            pids_.pop_back();
        }
    }

private:
    std::string regularFile_;
    Mix mix_ = Mix::DevNull;
    std::vector<pid_t> pids_;
};

// Processes that spin, one for each core this process may use, as long as
// the object lives; they hold no descriptor.
class BusyLoops {
public:
    BusyLoops()
    {
        for (unsigned i = 0; i < kernel32::ScanWorkers(); ++i)
            pids_.push_back(StartChild(0u, [] {
                for (;;)
                    __asm__ volatile("" ::: "memory");
            }));
    }
    ~BusyLoops()
    {
        for (pid_t pid : pids_)
            StopChild(pid);
    }
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

private:
    std::vector<pid_t> pids_;
};

int ProcessesSeen()
{
    int count = 0;
    DIR *proc = opendir("/proc");
    while (dirent *entry = readdir(proc))
        count += entry->d_name[0] >= '1' && entry->d_name[0] <= '9';
    closedir(proc);
    return count;
}

// The floor: one pass over every descriptor of every process, the way fuser
// looks, statting those whose link names one of `targets`.
int FloorScan(const std::vector<std::string> &targets)
{
    int found = 0;
    alignas(8) char buffer[16384];
    int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto entries = [&](int dir, auto visit) {
        for (;;) {
            long bytes = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (bytes <= 0)
                return;
            for (long at = 0; at < bytes;) {
                auto *entry = reinterpret_cast<dirent64 *>(buffer + at);
                at += entry->d_reclen;
                if (entry->d_name[0] != '.')
                    visit(entry->d_name);
            }
        }
    };
    std::vector<std::string> pids;
    entries(proc, [&](const char *name) {
        if (name[0] >= '1' && name[0] <= '9')
            pids.emplace_back(name);
    });
    for (const std::string &pid : pids) {
        int fds = openat(proc, (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fds < 0)
            continue;
        std::vector<std::string> names;
        entries(fds, [&](const char *name) { names.emplace_back(name); });
        for (const std::string &name : names) {
            char link[64];
            ssize_t length = readlinkat(fds, name.c_str(), link, sizeof link);
            if (length <= 0)
                continue;
            std::string target(link, static_cast<std::size_t>(length));
            struct stat st;
            if (std::find(targets.begin(), targets.end(), target) != targets.end() &&
                fstatat(fds, name.c_str(), &st, 0) == 0)
                ++found;
        }
        close(fds);
    }
    close(proc);
    return found;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// The process mix and load the figures printed next were measured with.
Mix printedMix = Mix::DevNull;
bool printedBusy = false;

void Print(const char *name, int n, Spread s, const char *format)
{
    char line[200];
    std::snprintf(line, sizeof line, "%s[mix=%s,N=%d,load=%s]: min %s median %s max %s\n", name, NameOf(printedMix),
                  n, printedBusy ? "busy" : "quiet", format, format, format);
    std::printf(line, s.min, s.median, s.max);
}

// Runs `body` with this thread (and the threads it starts) on one core only.
template <class Body>
void OnOneCore(Body body)
{
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    sched_setaffinity(0, sizeof one, &one);
    body();
    sched_setaffinity(0, sizeof all, &all);
}

// One scan of /proc as a claim makes it, on one core and on all, interleaved.
void MeasureScans(int n, int repetitions)
{
    std::vector<double> one, all, ratio;
    for (int i = 0; i < repetitions; ++i) {
        double single = 0;
        OnOneCore([&] { single = MillisecondsOf([] { kernel32::HolderIndex::Scan(getpid(), ""); }); });
        const double spread = MillisecondsOf([] { kernel32::HolderIndex::Scan(getpid(), ""); });
        one.push_back(single);
        all.push_back(spread);
        ratio.push_back(spread / single);
    }
    std::printf("scan_workers: %u\n", kernel32::ScanWorkers());
    Print("scan_ms_one_core", n, SpreadOf(one), "%.2f");
    Print("scan_ms_all_cores", n, SpreadOf(all), "%.2f");
    Print("scan_all_vs_one", n, SpreadOf(ratio), "%.2f");
}

// A sweep whose scans are slowed past the kept index's lifetime by holders
// behind many descriptors (as many as RLIMIT_NOFILE lets each have): it
// still makes one scan plus one per free port.
void MeasureSlowSweep(const std::string &heldPath)
{
    using namespace testsupport;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const int crowd = static_cast<int>(std::min<rlim_t>(limit.rlim_max, 1 << 20)) - 200;
    std::vector<std::unique_ptr<HolderProcess>> holders;
    double scan = 0;
    while (scan < 1100 && holders.size() < 100) {
        holders.push_back(std::make_unique<HolderProcess>(heldPath, HoldMode::Crowded, crowd));
        if (!holders.back()->Holding()) {
            std::printf("slow_sweep: no holder behind %d descriptors could be made\n", crowd);
            return;
        }
        scan = MillisecondsOf([] { kernel32::HolderIndex::Scan(getpid(), ""); });
    }
    kernel32::SerialPorts ports;
    std::optional<kernel32::ExclusivePort> held;
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    const unsigned before = ports.Scans();
    const double sweep = MillisecondsOf([&] {
        for (unsigned port = 1; port <= 8; ++port) {
            held.reset();
            if (auto path = ports.Resolve(port).path)
                held = ports.Claim(*path);
        }
    });
    std::printf("slow_sweep_descriptors: %zu x %d\nslow_scan_ms: %.0f\nslow_sweep_ms: %.0f\n", holders.size(),
                crowd, scan, sweep);
    std::printf("slow_sweep_scans: %u (1 + 2 free ports)\n", ports.Scans() - before);
    std::fflush(stdout);
}
// A sweep over a prefix on a FUSE file system that answers each request
// after 25 ms: its time and the requests it sends. Needs root and /dev/fuse.
void MeasureFusePrefix(const std::string &free1, const std::string &free2, int repetitions)
{
    using namespace std::chrono_literals;
    testsupport::SlowPrefix slow(25ms, {free1, free2});
    if (!slow.Mounted()) {
        std::printf("fuse_sweep: no FUSE file system could be mounted here\n");
        return;
    }
    const char *was = std::getenv("WINEPREFIX");
    const std::string before = was ? was : "";
    setenv("WINEPREFIX", slow.Path().c_str(), 1);
    kernel32::SerialPorts ports;
    std::vector<double> sweeps, requests;
    for (int i = 0; i < repetitions; ++i) {
        std::this_thread::sleep_for(80ms);
        std::optional<kernel32::ExclusivePort> held;
        const unsigned asked = slow.Requests();
        sweeps.push_back(MillisecondsOf([&] {
            for (unsigned port = 1; port <= 8; ++port) {
                held.reset();
                if (auto path = ports.Resolve(port).path)
                    held = ports.Claim(*path);
            }
        }));
        requests.push_back(slow.Requests() - asked);
    }
    if (was)
        setenv("WINEPREFIX", before.c_str(), 1);
    else
        unsetenv("WINEPREFIX");
    const Spread time = SpreadOf(sweeps), count = SpreadOf(requests);
    std::printf("fuse_sweep_ms[request_ms=25]: min %.0f median %.0f max %.0f\n", time.min, time.median, time.max);
    std::printf("fuse_sweep_requests[request_ms=25]: min %.0f median %.0f max %.0f\n", count.min, count.median,
                count.max);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char **argv)
{
    using namespace testsupport;
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 15;
    WinePrefix prefix;
    const std::string regularFile = (prefix.Root() / "regular-file").string();
    std::fclose(std::fopen(regularFile.c_str(), "w"));
    IdleProcesses idle(regularFile);
    PseudoTerminal free1, free2, held;
    prefix.Link(1, free1.SlavePath());
    prefix.Link(2, free2.SlavePath());
    prefix.Link(3, held.SlavePath());
    HolderProcess other(held.SlavePath(), HoldMode::PlainOpen);

    std::vector<std::string> paths, devices{free1.SlavePath(), free2.SlavePath(), held.SlavePath()};
    for (int n = 1; n <= 8; ++n)
        paths.push_back((prefix.DosDevices() / ("com" + std::to_string(n))).string());
    std::vector<char *> fuserArgv{const_cast<char *>("fuser")};
    for (std::string &path : paths)
        fuserArgv.push_back(path.data());
    fuserArgv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

    struct Run {
        Mix mix;
        int n;
        bool busy;
    };
    const Run runs[] = {{Mix::DevNull, 0, false}, {Mix::DevNull, 200, false}, {Mix::DevNull, 1000, false},
                        {Mix::Desktop, 0, false}, {Mix::Desktop, 200, false}, {Mix::Desktop, 1000, false},
                        {Mix::DevNull, 0, true},  {Mix::DevNull, 1000, true}, {Mix::Desktop, 0, true},
                        {Mix::Desktop, 1000, true}};
    for (auto [mix, n, busy] : runs) {
        if (mix != printedMix)
            idle.Use(mix);
        printedMix = mix;
        printedBusy = busy;
        idle.Resize(static_cast<std::size_t>(n));
        std::optional<BusyLoops> load;
        if (busy)
            load.emplace();
        std::vector<double> sweeps, toFuser, toScan, details;
        for (int i = 0; i < repetitions; ++i) {
            // Each sweep is one of its own, as a user's click is.
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            bool available[8];
            const double sweep = MillisecondsOf([&] {
                for (BYTE port = 1; port <= 8; ++port)
                    available[port - 1] = PortAvailable(port) != FALSE;
            });
            // What the hints then say, from what the sweep found, with the
            // ports outside COM1..COM8: no scan of its own, no open.
            details.push_back(MillisecondsOf([&] {
                NoteSweep(available);
                for (BYTE port = 1; port <= 8; ++port)
                    PortHint(port);
                SweepHint();
            }));
            CloseHandle(PortHandle);
            PortHandle = 0;
            const double fuser = MillisecondsOf([&] {
                pid_t pid;
                if (posix_spawnp(&pid, "fuser", &quiet, nullptr, fuserArgv.data(), environ) != 0) {
                    std::perror("fuser");
                    std::exit(1);
                }
                waitpid(pid, nullptr, 0);
            });
            const double scan = MillisecondsOf([&] {
                FloorScan(devices);
                for (const std::string &path : paths) {
                    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                        close(fd);
                }
            });
            sweeps.push_back(sweep);
            toFuser.push_back(sweep / fuser);
            toScan.push_back(sweep / scan);
        }
        std::printf("processes[mix=%s,N=%d,load=%s]: %d\n", NameOf(mix), n, busy ? "busy" : "quiet", ProcessesSeen());
        Print("sweep_ms", n, SpreadOf(sweeps), "%.2f");
        Print("sweep_vs_fuser", n, SpreadOf(toFuser), "%.2f");
        Print("sweep_vs_scan", n, SpreadOf(toScan), "%.2f");
        Print("details_ms", n, SpreadOf(details), "%.3f");
        MeasureScans(n, repetitions);
        std::fflush(stdout);
    }
    idle.Resize(0);
    MeasureSlowSweep(held.SlavePath());
    MeasureFusePrefix(free1.SlavePath(), free2.SlavePath(), repetitions);
    posix_spawn_file_actions_destroy(&quiet);
    return 0;
}
