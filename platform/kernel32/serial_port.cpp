#include "serial_port.h"

#include "port_holders.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace kernel32 {

namespace {

// The kernel lets /dev/ttyS<n> open even when no UART sits behind it; it
// reports such a port as PORT_UNKNOWN. Pseudo-terminals answer ENOTTY.
bool HasHardware(int fd)
{
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return true;
    return serial.type != PORT_UNKNOWN;
}

bool IsSameTerminal(int fd, const struct stat &expected)
{
    struct stat now;
    if (fstat(fd, &now) != 0 || !S_ISCHR(now.st_mode) || now.st_rdev != expected.st_rdev)
        return false;
    termios settings;
    return tcgetattr(fd, &settings) == 0;
}

bool ExclusiveFlagSet(int fd)
{
    int set = 0;
    return ioctl(fd, TIOCGEXCL, &set) == 0 && set != 0;
}

}  // namespace

std::optional<ExclusivePort> ExclusivePort::Claim(const std::filesystem::path &path)
{
    struct stat target;
    if (stat(path.c_str(), &target) != 0 || !S_ISCHR(target.st_mode))
        return std::nullopt;

    // Look before opening: our open would raise the modem lines of a port in use.
    const pid_t self = getpid();
    if (DeviceHeldByOtherProcess(target.st_rdev, self))
        return std::nullopt;

    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    ExclusivePort port(fd);

    if (!IsSameTerminal(fd, target) || !HasHardware(fd))
        return std::nullopt;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;

    // A flag already set means another holder, unless nobody is left: then stale.
    const bool flagWasSet = ExclusiveFlagSet(fd);
    if (ioctl(fd, TIOCEXCL) != 0)
        return std::nullopt;
    port.exclusiveFlagOurs_ = !flagWasSet;
    if (DeviceHeldByOtherProcess(target.st_rdev, self))
        return std::nullopt;
    port.exclusiveFlagOurs_ = true;
    return port;
}

ExclusivePort::ExclusivePort(ExclusivePort &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      exclusiveFlagOurs_(std::exchange(other.exclusiveFlagOurs_, false))
{
}

ExclusivePort &ExclusivePort::operator=(ExclusivePort &&other) noexcept
{
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        exclusiveFlagOurs_ = std::exchange(other.exclusiveFlagOurs_, false);
    }
    return *this;
}

ExclusivePort::~ExclusivePort() { Release(); }

void ExclusivePort::Release() noexcept
{
    if (fd_ < 0)
        return;
    // Pseudo-terminals keep the flag past the close; a later open would fail.
    if (exclusiveFlagOurs_)
        ioctl(fd_, TIOCNXCL);
    close(fd_);
    fd_ = -1;
    exclusiveFlagOurs_ = false;
}

}  // namespace kernel32
