#include "serial_port.h"

#include "com_names.h"
#include "tty_drivers.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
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

std::string RealPath(const std::filesystem::path &path)
{
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// Ends a call of the burst however it ends.
class CallEnd {
public:
    explicit CallEnd(RecentHolders &holders) : holders_(holders) {}
    ~CallEnd() { holders_.CallEnded(RecentHolders::Clock::now()); }
    CallEnd(const CallEnd &) = delete;
    CallEnd &operator=(const CallEnd &) = delete;

private:
    RecentHolders &holders_;
};

}  // namespace

std::optional<std::filesystem::path> SerialPorts::Resolve(unsigned number) const
{
    return ComDevicePath(number, WinePrefix(), view_.devices);
}

// A serial UART with no hardware reads type 0 (PORT_UNKNOWN) in sysfs.
bool SerialPorts::KnownWithoutHardware(dev_t device) const
{
    const std::string name = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::ifstream type(view_.charDevices / name / "type");
    int value = -1;
    return type >> value && value == PORT_UNKNOWN;
}

std::optional<ExclusivePort> SerialPorts::Claim(const std::filesystem::path &path)
{
    CallEnd end(holders_);
    return ClaimNow(path);
}

std::optional<ExclusivePort> SerialPorts::ClaimNow(const std::filesystem::path &path)
{
    struct stat target;
    if (stat(path.c_str(), &target) != 0 || !S_ISCHR(target.st_mode))
        return std::nullopt;
    // Opening some devices has effects of its own: judge before opening.
    if (!IsSerialTerminal(target.st_rdev, ReadTtyDrivers(view_.ttyDrivers)) ||
        KnownWithoutHardware(target.st_rdev))
        return std::nullopt;

    // Look before opening: our open would raise the modem lines of a port in use.
    const pid_t self = getpid();
    const std::string real = RealPath(path);
    if (holders_.HeldBeforeOpen(self, real, target.st_rdev, RecentHolders::Clock::now()))
        return std::nullopt;

    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    ExclusivePort port(fd);

    if (!IsSameTerminal(fd, target) || !HasHardware(fd))
        return std::nullopt;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;
    // A flag someone else set is theirs, even when the scan cannot see them
    // (another PID namespace): never taken over, never cleared.
    if (ExclusiveFlagSet(fd))
        return std::nullopt;
    if (ioctl(fd, TIOCEXCL) != 0)
        return std::nullopt;
    port.exclusiveFlagOurs_ = true;
    // Closes the race: whoever opened since the first look is seen now.
    if (holders_.HeldNow(self, real, target.st_rdev, RecentHolders::Clock::now()))
        return std::nullopt;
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
