#include "serial_port.h"

#include "proc_folders.h"
#include "tty_drivers.h"
#include "uart_type.h"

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

// The UART type the kernel reports for an open port; nothing where the
// driver does not answer (pseudo-terminals say ENOTTY).
std::optional<int> KernelsUartType(int fd)
{
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return std::nullopt;
    return serial.type;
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
struct WhereItLeads {
    int nameError = 0;
    std::string end;
};

WhereItLeads FollowLinks(const std::filesystem::path &path)
{
    WhereItLeads found;
    struct stat st;
    found.nameError = lstat(path.c_str(), &st) == 0 ? 0 : errno;
    if (found.nameError != 0 || !S_ISLNK(st.st_mode))
        return found;
    std::filesystem::path at = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(at, error);
        if (error)
            break;
        at = (link.is_absolute() ? link : at.parent_path() / link).lexically_normal();
        found.end = at.string();
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
    }
    return found;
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

TPortOutcome OpenFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
    case ENXIO:
    case ENODEV:
        return poMissing;
    case EACCES:
    case EPERM:
    case EROFS:
        return poNoAccess;
    case EBUSY:
        return poInUse;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return poNoResources;
    default:
        return poFailed;
    }
}

// Ends a call of the sweep however it ends.
class CallEnd {
public:
    CallEnd(RecentHolders &holders, PrefixLinks &links) : holders_(holders), links_(links) { holders_.CallStarted(); }
    ~CallEnd()
    {
        holders_.CallEnded();
        links_.CallEnded();
    }
    CallEnd(const CallEnd &) = delete;
    CallEnd &operator=(const CallEnd &) = delete;

private:
    RecentHolders &holders_;
    PrefixLinks &links_;
};

struct OpenAnswer {
    Fd fd;
    int error = 0;
};

struct DriverList {
    std::vector<TtyDriver> drivers;
    int error = 0;  // the list could not be read
};

Answer<DriverList> TtyDriversWithin(const Lookups &lookups, const std::filesystem::path &file)
{
    return lookups.Ask<DriverList>(file.string(), {file.string()}, [file] {
        DriverList list;
        list.drivers = ReadTtyDrivers(file, list.error);
        return list;
    });
}

// Out of descriptors, memory or threads: nothing was to be had to look with.
bool OutOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == EAGAIN; }

TPortOutcome WhyUnanswered(Unanswered why)
{
    return why == Unanswered::NoThread ? poNoResources : poNoAnswer;
}

}  // namespace

SerialPorts::SerialPorts(MachineView view)
    : view_(std::move(view)),
      holders_(RecentHolders::Clock::now,
               [drivers = view_.ttyDrivers, lookups = lookups_](pid_t self, const std::string &target) {
                   // Only descriptors on terminals are asked how they were
                   // opened; with no list of drivers, every device is.
                   MayBePort mayBePort;
                   if (auto terminals = TtyDriversWithin(lookups, drivers); terminals && terminals->error == 0)
                       mayBePort = [terminals = std::move(terminals->drivers)](dev_t device) {
                           return device == ControllingTerminalDevice || IsSerialTerminal(device, terminals);
                       };
                   return HolderIndex::Scan(self, target, mayBePort, lookups);
               })
{
}

ComTarget SerialPorts::Resolve(unsigned number)
{
    const std::filesystem::path prefix = WinePrefix(), devices = view_.devices, sys = view_.charDevices;
    if (!prefix.empty() && !lookups_.Local({(prefix / "dosdevices").string()}))
        return links_.Resolve(number, prefix, devices, sys);
    auto target = lookups_.Ask<ComTarget>("COM names in " + prefix.string(),
                                          {(prefix / "dosdevices").string(), devices.string(), sys.string()},
                                          [=] { return FindComTarget(number, prefix, devices, sys); });
    return target ? *target : ComTarget{ComSource::NoAnswer, std::nullopt};
}

// The claim of one port, step by step as the stand-in makes it. Each step
// gives the reason it refuses the port with, or nothing to go on.
class SerialPorts::Steps {
public:
    Steps(SerialPorts &ports, const std::filesystem::path &path, ClaimNote &note)
        : ports_(ports), path_(path), note_(note)
    {
    }

    // 1. The one lookup by name: every later step works on this very file,
    // so a link swapped meanwhile changes nothing.
    std::optional<TPortOutcome> LookUpOnce()
    {
        OpenAnswer found;
        if (std::optional<Answer<LinkLook>> looked = ports_.links_.Take(path_)) {
            // This sweep's look at the prefix's link: the very one this claim would make.
            if (!*looked)
                return WhyUnanswered(looked->Why());
            found = OpenAnswer{std::move((*looked)->fd), (*looked)->error};
            leads_ = WhereItLeads{(*looked)->nameError, (*looked)->end};
        } else {
            const std::filesystem::path path = path_;
            auto answer = ports_.lookups_.Ask<OpenAnswer>(path.string(), {path.string()}, [path] {
                Fd fd(open(path.c_str(), O_PATH | O_CLOEXEC));
                return OpenAnswer{std::move(fd), errno};
            });
            if (!answer)
                return WhyUnanswered(answer.Why());
            found = std::move(*answer);
        }
        if (!found.fd.Valid()) {
            NoteWhereItLeads();
            return OpenFailure(found.error);
        }
        target_ = std::move(found.fd);
        std::snprintf(selfLink_, sizeof selfLink_, "/proc/self/fd/%d", target_.Get());
        name_ = NameOf(selfLink_);
        note_.file = name_;
        struct statx st {};
        if (!Judge(target_.Get(), st))
            return poFailed;
        isCharDevice_ = S_ISCHR(st.stx_mode);
        note_.device = isCharDevice_ ? DeviceOf(st) : 0;
        note_.instance = makedev(st.stx_dev_major, st.stx_dev_minor);
        note_.mode = st.stx_mode & 07777u;
        note_.owner = st.stx_uid;
        note_.group = st.stx_gid;
        return std::nullopt;
    }

    // 1. Opening some devices has effects of its own: judge before opening.
    std::optional<TPortOutcome> JudgeTheFile()
    {
        if (!isCharDevice_)
            return poNotAPort;
        const auto list = TtyDriversWithin(ports_.lookups_, ports_.view_.ttyDrivers);
        if (!list)
            return WhyUnanswered(list.Why());
        // Unread, the list tells nothing: no device is judged by it.
        if (list->error != 0)
            return OutOfResources(list->error) ? poNoResources : poLookIncomplete;
        const std::vector<TtyDriver> &drivers = list->drivers;
        if (DriverType(note_.device, drivers) == "system:console")
            return poConsole;
        if (!IsSerialTerminal(note_.device, drivers))
            return poNotAPort;
        note_.pseudoTerminal = DriverType(note_.device, drivers) == "pty:slave";
        return std::nullopt;
    }

    // 1. A serial-core UART whose type in sysfs is 0 has no hardware.
    std::optional<TPortOutcome> HasHardwareInSysfs()
    {
        const std::filesystem::path tty = TtyFolderOf(note_.device, ports_.view_.charDevices);
        const auto uart = ports_.lookups_.Ask<UartInSysfs>((tty / "type").string(), {(tty / "type").string()},
                                                           [tty] { return ReadUartInSysfs(tty); });
        if (!uart)
            return WhyUnanswered(uart.Why());
        uart_ = *uart;
        return WithoutHardware(uart_) ? std::optional(poNoHardware) : std::nullopt;
    }

    // 2. Look before opening: our open would raise the modem lines of a port in use.
    std::optional<TPortOutcome> NobodyHoldsIt()
    {
        return HoldersIn(ports_.holders_.BeforeOpen(getpid(), name_, note_.device));
    }

    // 3. No wait for carrier, never the controlling terminal, never inherited.
    std::optional<TPortOutcome> Open()
    {
        const int fd = open(selfLink_, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return OpenFailure(errno);
        port_.emplace(ExclusivePort(fd));
        return std::nullopt;
    }

    // 4. Read-only checks on what was opened.
    std::optional<TPortOutcome> IsTheSameTerminal()
    {
        if (!IsSameTerminal(port_->Descriptor(), note_.device))
            return poNotAPort;
        return std::nullopt;
    }

    // The kernel's own word on the open UART, asked only of a serial-core
    // UART: USB serial drivers report type 0 for every adapter.
    std::optional<TPortOutcome> HasHardwareBehind()
    {
        if (AsksTheKernelsType(uart_) && WithoutHardware(uart_, KernelsUartType(port_->Descriptor())))
            return poNoHardware;
        return std::nullopt;
    }

    // 5. The lock that serial libraries take for exclusive access.
    std::optional<TPortOutcome> TakeTheLock()
    {
        if (flock(port_->Descriptor(), LOCK_EX | LOCK_NB) != 0)
            return errno == EWOULDBLOCK ? poInUse : poFailed;
        return std::nullopt;
    }

    // 6. A flag someone else set is theirs, even when the scan cannot see
    // them (another PID namespace): never taken over, never cleared.
    std::optional<TPortOutcome> NoFlagOfOthers()
    {
        if (ExclusiveFlagSet(port_->Descriptor()))
            return poInUse;
        return std::nullopt;
    }

    // 7. Our own flag, then a fresh look: whoever opened since the first
    // look is seen now.
    std::optional<TPortOutcome> SetTheFlag()
    {
        if (!port_->SetExclusiveFlag())
            return poFailed;
        return std::nullopt;
    }

    std::optional<TPortOutcome> NobodyCameInMeanwhile()
    {
        return HoldersIn(ports_.holders_.Fresh(getpid(), name_, note_.device));
    }

    // 8. Whatever refused after the open, the port closes with its flag cleared.
    std::optional<ExclusivePort> Port() { return std::move(port_); }

private:
    std::optional<TPortOutcome> HoldersIn(const HolderIndex &index)
    {
        note_.holders = index.Holders(note_.device, note_.pseudoTerminal ? note_.instance : 0);
        note_.holderNames.clear();
        note_.othersUnseen = index.OthersUnseen();
        for (pid_t holder : note_.holders)
            note_.holderNames.push_back(ProgramName(holder));
        if (!index.Complete())
            return poLookFailed;
        if (!note_.holders.empty())
            return poInUse;
        return std::nullopt;
    }

    void NoteWhereItLeads()
    {
        if (leads_) {
            note_.nameError = leads_->nameError;
            note_.file = leads_->end;
            return;
        }
        const std::filesystem::path path = path_;
        if (auto leads = ports_.lookups_.Ask<WhereItLeads>("links of " + path.string(), {path.string()},
                                                           [path] { return FollowLinks(path); })) {
            note_.nameError = leads->nameError;
            note_.file = leads->end;
        }
    }

    SerialPorts &ports_;
    const std::filesystem::path &path_;
    ClaimNote &note_;
    Fd target_;
    char selfLink_[32] = {};
    std::string name_;
    std::optional<WhereItLeads> leads_;  // known from the sweep's look at the link
    bool isCharDevice_ = false;
    UartInSysfs uart_ = UartInSysfs::NotAUart;
    std::optional<ExclusivePort> port_;
};

std::optional<ExclusivePort> SerialPorts::Claim(const std::filesystem::path &path)
{
    CallEnd end(holders_, links_);
    ClaimNote &note = lastClaims_[path];
    note = ClaimNote{};
    try {
        Steps steps(*this, path, note);
        using Step = std::optional<TPortOutcome> (Steps::*)();
        for (Step step : {&Steps::LookUpOnce, &Steps::JudgeTheFile, &Steps::HasHardwareInSysfs,
                          &Steps::NobodyHoldsIt, &Steps::Open, &Steps::IsTheSameTerminal,
                          &Steps::HasHardwareBehind, &Steps::TakeTheLock, &Steps::NoFlagOfOthers,
                          &Steps::SetTheFlag, &Steps::NobodyCameInMeanwhile}) {
            if (const std::optional<TPortOutcome> refused = (steps.*step)()) {
                note.reason = *refused;
                return std::nullopt;
            }
        }
        note.reason = poOpened;
        return steps.Port();
    } catch (...) {
        note.reason = poLookFailed;
        throw;
    }
}

const ClaimNote *SerialPorts::LastClaim(const std::filesystem::path &path) const
{
    auto found = lastClaims_.find(path);
    return found == lastClaims_.end() ? nullptr : &found->second;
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
