// A crash must not leave a port's exclusive flag behind: pseudo-terminals
// keep it past the last close, and nobody could open the port afterwards.
#pragma once

namespace kernel32 {

// While one of these lives, a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGSYS, SIGTRAP) in this process first clears the exclusive flag
// on `fd`, with nothing but an ioctl, then lets the signal do what it would
// have done. Ending signals are not handled here: they end the program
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

    // False when every slot was taken (more ports held at once than a
    // program ever holds): the flag of that one is not cleared on a crash.
    bool Registered() const { return slot_ >= 0; }

private:
    void Reset() noexcept;

    int slot_ = -1;
};

}  // namespace kernel32
