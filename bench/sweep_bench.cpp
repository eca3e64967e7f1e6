// One sweep of COM1..COM8 through the probe, against the bare system calls on
// the same devices and against fuser on the same paths.
// Prefix: COM1 and COM2 free pseudo-terminals, COM3 held by another process,
// COM4..COM8 missing.
#include "pseudo_terminal.h"
#include "tools.h"

#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

int main()
{
    using namespace testsupport;
    WinePrefix prefix;
    PseudoTerminal free1, free2, held;
    prefix.Link(1, free1.SlavePath());
    prefix.Link(2, free2.SlavePath());
    prefix.Link(3, held.SlavePath());
    HolderProcess other(held.SlavePath(), HoldMode::PlainOpen);

    std::vector<std::string> paths;
    for (int n = 1; n <= 8; ++n)
        paths.push_back((prefix.DosDevices() / ("com" + std::to_string(n))).string());

    const int runs = 400;
    double sweep = bench::MedianMicroseconds(runs, [] {
        for (BYTE port = 1; port <= 8; ++port)
            PortAvailable(port);
    });
    CloseHandle(PortHandle);
    PortHandle = 0;

    double floor = bench::MedianMicroseconds(runs, [&] {
        for (const std::string &path : paths) {
            int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                close(fd);
        }
    });

    std::vector<char *> argv{const_cast<char *>("fuser")};
    for (std::string &path : paths)
        argv.push_back(path.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    double fuser = bench::MedianMicroseconds(runs / 4, [&] {
        pid_t pid;
        if (posix_spawnp(&pid, "fuser", &quiet, nullptr, argv.data(), environ) != 0) {
            std::perror("fuser");
            std::exit(1);
        }
        int status;
        waitpid(pid, &status, 0);
    });
    posix_spawn_file_actions_destroy(&quiet);

    std::printf("floor_us: %.1f\n", floor);
    std::printf("fuser_us: %.1f\n", fuser);
    std::printf("sweep_us: %.1f\n", sweep);
    std::printf("sweep_vs_floor: %.2f\n", sweep / floor);
    std::printf("sweep_vs_fuser: %.2f\n", sweep / fuser);
    return 0;
}
