// One sweep of COM1..COM8 through the probe, against fuser on the same eight
// paths and against the floor: one shared look at /proc for the eight
// devices plus their opens. Measured with N extra idle processes of 20
// descriptors each (N = 0, 200, 1000), the three interleaved.
// Prefix: COM1 and COM2 free pseudo-terminals, COM3 held by another process,
// COM4..COM8 missing.
#include "pseudo_terminal.h"
#include "tools.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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

// Idle processes, each holding 20 descriptors; killed by pid when done.
class IdleProcesses {
public:
    ~IdleProcesses() { Resize(0); }

    void Resize(std::size_t count)
    {
        const pid_t parent = getpid();
        while (pids_.size() < count) {
            pid_t pid = fork();
            if (pid < 0) {
                std::perror("fork");
                std::exit(1);
            }
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                syscall(SYS_close_range, 3u, ~0u, 0u);  // nothing of the parent's, no port
                for (int i = 0; i < 20; ++i)
                    open("/dev/null", O_RDONLY);
                for (;;)
                    pause();
            }
            pids_.push_back(pid);
        }
        while (pids_.size() > count) {
            kill(pids_.back(), SIGKILL);
            waitpid(pids_.back(), nullptr, 0);
            pids_.pop_back();
        }
    }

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

void Print(const char *name, int n, Spread s, const char *format)
{
    char line[200];
    std::snprintf(line, sizeof line, "%s[N=%d]: min %s median %s max %s\n", name, n, format, format, format);
    std::printf(line, s.min, s.median, s.max);
}

}  // namespace

int main(int argc, char **argv)
{
    using namespace testsupport;
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 15;
    IdleProcesses idle;
    WinePrefix prefix;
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

    for (int n : {0, 200, 1000}) {
        idle.Resize(static_cast<std::size_t>(n));
        std::vector<double> sweeps, toFuser, toScan;
        for (int i = 0; i < repetitions; ++i) {
            // Each sweep is a burst of its own, as a user's click is.
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            const double sweep = MillisecondsOf([] {
                for (BYTE port = 1; port <= 8; ++port)
                    PortAvailable(port);
            });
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
        std::printf("processes[N=%d]: %d\n", n, ProcessesSeen());
        Print("sweep_ms", n, SpreadOf(sweeps), "%.2f");
        Print("sweep_vs_fuser", n, SpreadOf(toFuser), "%.2f");
        Print("sweep_vs_scan", n, SpreadOf(toScan), "%.2f");
        std::fflush(stdout);
    }
    posix_spawn_file_actions_destroy(&quiet);
    return 0;
}
