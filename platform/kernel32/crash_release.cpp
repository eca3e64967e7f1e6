#include "crash_release.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <mutex>
#include <utility>

namespace kernel32 {

namespace {

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// All that the handler reads. The owner is kept beside the descriptor so
// that a forked child that crashes leaves its parent's flag alone.
struct HeldPort {
    std::atomic<int> fd{-1};
    std::atomic<pid_t> owner{0};
};
constexpr int Slots = 64;
HeldPort heldPorts[Slots];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// Written once, before the handlers go in; only read afterwards.
struct sigaction previousActions[std::size(CrashSignals)];
std::once_flag handlersInstalled;

extern "C" void ReleaseOnCrash(int signal)
{
    const int savedErrno = errno;
    const pid_t self = getpid();
    for (HeldPort &held : heldPorts) {
        const int fd = held.fd.load();
        if (fd >= 0 && held.owner.load() == self)
            ioctl(fd, TIOCNXCL);
    }
    // Die as the program would have: its earlier action (the default one:
    // a core dump), with the signal raised again once this handler returns.
    for (std::size_t i = 0; i < std::size(CrashSignals); ++i)
        if (CrashSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    raise(signal);
    errno = savedErrno;
}

void InstallHandlers()
{
    struct sigaction action {};
    action.sa_handler = ReleaseOnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (std::size_t i = 0; i < std::size(CrashSignals); ++i)
        sigaction(CrashSignals[i], &action, &previousActions[i]);
}

// A stack overflow leaves no stack to handle its SIGSEGV on: each thread that
// holds a port gets a stack of its own for the handler. Kept for the
// thread's life; a thread that already has one keeps its own.
void GiveThisThreadASignalStack() noexcept
{
    thread_local bool given = false;
    if (given)
        return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) {
        given = true;
        return;
    }
    constexpr std::size_t Size = 64 * 1024;
    void *memory = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = Size;
    if (sigaltstack(&stack, nullptr) == 0)
        given = true;
    else
        munmap(memory, Size);
}

}  // namespace

CrashRelease::CrashRelease(int fd) noexcept
{
    std::call_once(handlersInstalled, InstallHandlers);
    GiveThisThreadASignalStack();
    const pid_t self = getpid();
    for (int slot = 0; slot < Slots; ++slot) {
        int free = -1;
        if (heldPorts[slot].fd.compare_exchange_strong(free, fd)) {
            heldPorts[slot].owner.store(self);
            slot_ = slot;
            return;
        }
    }
}

CrashRelease::CrashRelease(CrashRelease &&other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

CrashRelease &CrashRelease::operator=(CrashRelease &&other) noexcept
{
    if (this != &other) {
        Reset();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

CrashRelease::~CrashRelease() { Reset(); }

void CrashRelease::Reset() noexcept
{
    if (slot_ >= 0)
        heldPorts[slot_].fd.store(-1);
    slot_ = -1;
}

}  // namespace kernel32
