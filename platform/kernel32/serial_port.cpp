#include "serial_port.h"

#include "com_names.h"
#include "proc_folders.h"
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
#include <cstdio>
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

// The type and device number of an open file, from what the kernel knows.
bool Judge(int fd, struct statx &st)
{
    return statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MODE | STATX_GID, &st) == 0;
}

dev_t DeviceOf(const struct statx &st) { return makedev(st.stx_rdev_major, st.stx_rdev_minor); }

bool IsSameTerminal(int fd, dev_t expected)
{
    struct statx now {};
    if (!Judge(fd, now) || !S_ISCHR(now.stx_mode) || DeviceOf(now) != expected)
        return false;
    termios settings;
    return tcgetattr(fd, &settings) == 0;
}

bool ExclusiveFlagSet(int fd)
{
    int set = 0;
    return ioctl(fd, TIOCGEXCL, &set) == 0 && set != 0;
}

// The path of an open file as the kernel names it, for the scan to match
// holders' links against.
std::string NameOf(const char *selfLink)
{
    char name[PATH_MAX];
    const ssize_t length = readlink(selfLink, name, sizeof name);
    return length > 0 && static_cast<std::size_t>(length) < sizeof name
               ? std::string(name, static_cast<std::size_t>(length))
               : std::string();
}

// Where a path that could not be opened leads: whether the name itself is
// there, and the end of its chain of links (the part that is missing).
// Only names are read, nothing is opened.
void NoteWhereItLeads(const std::filesystem::path &path, ClaimNote &note)
{
    struct stat st;
    note.nameError = lstat(path.c_str(), &st) == 0 ? 0 : errno;
    if (note.nameError != 0 || !S_ISLNK(st.st_mode))
        return;
    std::filesystem::path at = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(at, error);
        if (error)
            return;
        at = (link.is_absolute() ? link : at.parent_path() / link).lexically_normal();
        note.file = at.string();
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return;
    }
}

// The program name of a process, read while it holds the port: a PID given
// to another program later must not be named.
std::string ProgramName(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

ClaimReason OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case ENXIO:
    case ENODEV:
        return ClaimReason::Missing;
    case EACCES:
    case EPERM:
    case EROFS:
        return ClaimReason::NotPermitted;
    case EBUSY:
        return ClaimReason::InUse;
    default:
        return ClaimReason::OpenFailed;
    }
}

// Ends a call of the burst however it ends.
class CallEnd {
public:
    explicit CallEnd(RecentHolders &holders) : holders_(holders) { holders_.CallStarted(); }
    ~CallEnd() { holders_.CallEnded(); }
    CallEnd(const CallEnd &) = delete;
    CallEnd &operator=(const CallEnd &) = delete;

private:
    RecentHolders &holders_;
};

}  // namespace

ComTarget SerialPorts::Resolve(unsigned number) const
{
    return FindComTarget(number, WinePrefix(), view_.devices, view_.charDevices);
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
    ClaimNote &note = lastClaims_[path];
    note = ClaimNote{};
    try {
        auto port = ClaimNow(path, note);
        if (port)
            note.reason = ClaimReason::Claimed;
        return port;
    } catch (...) {
        note.reason = ClaimReason::LookFailed;
        throw;
    }
}

const ClaimNote *SerialPorts::LastClaim(const std::filesystem::path &path) const
{
    auto found = lastClaims_.find(path);
    return found == lastClaims_.end() ? nullptr : &found->second;
}

std::optional<ExclusivePort> SerialPorts::ClaimNow(const std::filesystem::path &path, ClaimNote &note)
{
    // The one lookup by name: every later step works on this very file, so a
    // link swapped meanwhile changes nothing.
    Fd target(open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!target.Valid()) {
        note.reason = OpenFailure(errno);
        NoteWhereItLeads(path, note);
        return std::nullopt;
    }
    char selfLink[32];
    std::snprintf(selfLink, sizeof selfLink, "/proc/self/fd/%d", target.Get());
    const std::string name = NameOf(selfLink);
    note.file = name;
    struct statx st {};
    if (!Judge(target.Get(), st)) {
        note.reason = ClaimReason::OpenFailed;
        return std::nullopt;
    }
    note.device = S_ISCHR(st.stx_mode) ? DeviceOf(st) : 0;
    note.mode = st.stx_mode & 07777u;
    note.owner = st.stx_uid;
    note.group = st.stx_gid;
    // Opening some devices has effects of its own: judge before opening.
    note.reason = ClaimReason::NotSerialTerminal;
    if (!S_ISCHR(st.stx_mode) || !IsSerialTerminal(note.device, ReadTtyDrivers(view_.ttyDrivers)))
        return std::nullopt;
    note.reason = ClaimReason::NoHardware;
    if (KnownWithoutHardware(note.device))
        return std::nullopt;

    const pid_t self = getpid();
    // Look before opening: our open would raise the modem lines of a port in use.
    auto inUse = [&](const HolderIndex &index) {
        note.holders = index.Holders(note.device);
        note.holderNames.clear();
        for (pid_t holder : note.holders)
            note.holderNames.push_back(ProgramName(holder));
        note.reason = !index.Complete() ? ClaimReason::LookFailed : ClaimReason::InUse;
        return !index.Complete() || !note.holders.empty();
    };
    if (inUse(holders_.BeforeOpen(self, name, note.device)))
        return std::nullopt;

    int fd = open(selfLink, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        note.reason = OpenFailure(errno);
        return std::nullopt;
    }
    ExclusivePort port(fd);

    note.reason = ClaimReason::NotSerialTerminal;
    if (!IsSameTerminal(fd, note.device))
        return std::nullopt;
    note.reason = ClaimReason::NoHardware;
    if (!HasHardware(fd))
        return std::nullopt;
    note.reason = ClaimReason::InUse;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            note.reason = ClaimReason::OpenFailed;
        return std::nullopt;
    }
    // A flag someone else set is theirs, even when the scan cannot see them
    // (another PID namespace): never taken over, never cleared.
    if (ExclusiveFlagSet(fd))
        return std::nullopt;
    if (!port.SetExclusiveFlag()) {
        note.reason = ClaimReason::OpenFailed;
        return std::nullopt;
    }
    // Closes the race: whoever opened since the first look is seen now.
    if (inUse(holders_.Fresh(self, name, note.device)))
        return std::nullopt;
    return port;
}

bool ExclusivePort::SetExclusiveFlag()
{
    // Registered before it is set, so that no crash falls between the two.
    crashRelease_ = CrashRelease(fd_);
    if (ioctl(fd_, TIOCEXCL) != 0) {
        crashRelease_ = CrashRelease();
        return false;
    }
    exclusiveFlagOurs_ = true;
    return true;
}

ExclusivePort::ExclusivePort(ExclusivePort &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      exclusiveFlagOurs_(std::exchange(other.exclusiveFlagOurs_, false)),
      crashRelease_(std::move(other.crashRelease_))
{
}

ExclusivePort &ExclusivePort::operator=(ExclusivePort &&other) noexcept
{
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        exclusiveFlagOurs_ = std::exchange(other.exclusiveFlagOurs_, false);
        crashRelease_ = std::move(other.crashRelease_);
    }
    return *this;
}

ExclusivePort::~ExclusivePort() { Release(); }

void ExclusivePort::Release() noexcept
{
    if (fd_ < 0)
        return;
    crashRelease_ = CrashRelease();
    // Pseudo-terminals keep the flag past the close; a later open would fail.
    if (exclusiveFlagOurs_)
        ioctl(fd_, TIOCNXCL);
    close(fd_);
    fd_ = -1;
    exclusiveFlagOurs_ = false;
}

}  // namespace kernel32
