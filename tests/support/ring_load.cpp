// Another program of the machine doing I/O through io_uring, for running the
// suite beside it: `ring_load busy` keeps a ring busy with no-ops, `sqpoll`
// the same through a ring a kernel thread polls, `stopped` holds a ring with a
// registered file and stops itself (as a program paused in a debugger).
// `ring_load busy|sqpoll FILE` also registers FILE in its ring, which then
// holds it in no other way. Runs until killed; without FILE it holds no port.
#include "pseudo_terminal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

int main(int argc, char **argv)
{
    using namespace testsupport;
    const std::string_view kind = argc > 1 ? argv[1] : "busy";
    RingSetup setup;
    if (kind == "busy")
        setup.work = RingWork::BusyNops;
    else if (kind == "sqpoll")
        setup.work = RingWork::SqPoll;
    else if (kind == "stopped")
        setup.work = RingWork::UnlinkedFile;
    const bool known = kind == "busy" || kind == "sqpoll" || kind == "stopped";
    const bool takesFile = kind != "stopped";
    if (!known || argc > 3 || (argc == 3 && !takesFile)) {
        std::fprintf(stderr, "usage: ring_load busy|sqpoll [FILE] | ring_load stopped\n");
        return 2;
    }
    if (argc == 3)
        setup.registered = argv[2];
    if (!StartRings(setup)) {
        if (setup.registered.empty())
            std::fprintf(stderr, "ring_load: no io_uring ring to be had here\n");
        else
            std::fprintf(stderr, "ring_load: no io_uring ring with %s registered to be had here\n", argv[2]);
        return 1;
    }
    std::printf("ring_load %.*s: PID %d\n", static_cast<int>(kind.size()), kind.data(), static_cast<int>(getpid()));
    std::fflush(stdout);
    if (kind == "stopped")
        raise(SIGSTOP);
    for (;;)
        pause();
}
