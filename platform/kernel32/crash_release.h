// A crash must not leave a port's exclusive flag behind: pseudo-terminals
// keep it past the last close, and nobody could open the port afterwards.
#pragma once

namespace kernel32 {

// While one of these lives, a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGSYS, SIGTRAP) in this process first clears the exclusive flag
// on `fd`, with nothing but an ioctl, then lets the signal do what it would
// have done; the handler runs on a stack of its own, so that a stack
// overflow is handled too. When more ports are held at once than it has
// slots for (more than a program ever holds), the flag of the others is not
// cleared on a crash. Ending signals are not handled here: they end the program
// through its normal exit, which releases every port.
class CrashRelease {
public:
    CrashRelease() = default;
    explicit CrashRelease(int fd) noexcept;
    CrashRelease(CrashRelease &&other) noexcept;
    CrashRelease &operator=(CrashRelease &&other) noexcept;
    CrashRelease(const CrashRelease &) = delete;
    CrashRelease &operator=(const CrashRelease &) = delete;
    ~CrashRelease();

private:
    void Reset() noexcept;

    int slot_ = -1;
};

}  // namespace kernel32
