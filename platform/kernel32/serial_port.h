// Serial ports claimed exclusively, released when the claim goes.
#pragma once

#include "char_devices.h"
#include "com_names.h"
#include "com_outside.h"
#include "crash_release.h"
#include "lookups.h"
#include "port_holders.h"
#include "PortOutcome.h"
#include "prefix_links.h"

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kernel32 {

// One serial port held open by this process alone.
class ExclusivePort {
public:
    ExclusivePort(ExclusivePort &&other) noexcept;
    ExclusivePort &operator=(ExclusivePort &&other) noexcept;
    ExclusivePort(const ExclusivePort &) = delete;
    ExclusivePort &operator=(const ExclusivePort &) = delete;
    ~ExclusivePort();

    int Descriptor() const { return fd_; }

private:
    friend class SerialPorts;
    explicit ExclusivePort(int fd) : fd_(fd) {}
    bool SetExclusiveFlag();
    void Release() noexcept;

    int fd_ = -1;
    bool exclusiveFlagOurs_ = false;
    CrashRelease crashRelease_;
};

// Where the stand-in looks at the machine. Tests point it at folders they lay out.
struct MachineView {
    std::filesystem::path devices = "/dev";
    std::filesystem::path ttyDrivers = "/proc/tty/drivers";
    std::filesystem::path charDevices = CharDevicesInSysfs;
};

struct ClaimNote {
    // Why the claim gave what it gave: poOpened when held by this process
    // now. Left to the attempt: whether the name itself was there at all.
    TPortOutcome reason = poMissing;
    dev_t device = 0;           // 0 when the path led to no file
    dev_t instance = 0;         // the file system the file lies on (a pseudo-terminal's devpts)
    bool pseudoTerminal = false;
    std::vector<pid_t> holders; // the processes the deciding scan saw holding the device
    std::vector<std::string> holderNames;  // their program names, read as they were seen
    std::string file;           // the file the path led to, as the kernel names it; for a
                                // path that led nowhere, where its links end
    int nameError = 0;          // lstat of the path itself: 0 when the name is there
    bool othersUnseen = false;  // the deciding scan met processes of other users it could not read
    unsigned mode = 0, owner = 0, group = 0;  // the file's permission bits, owner and group
};

// The serial ports of this machine as COM ports, with what the last look at
// /proc found, so that one sweep costs one scan plus one per claim.
class SerialPorts {
public:
    explicit SerialPorts(MachineView view = {});
    SerialPorts(const SerialPorts &) = delete;
    SerialPorts &operator=(const SerialPorts &) = delete;

    // The device that COM<number> stands for now, and where the name came
    // from; NoAnswer when the prefix's file system did not answer in time.
    // A prefix on a file system that may be slow is looked at once a sweep.
    ComTarget Resolve(unsigned number);
    // The serial devices that no name COM1..COM8 reaches now; none when a
    // file system on the way did not answer within the lookups' deadline.
    TOutsidePorts Outside() const;

    // Claims the character device at `path` for this process alone, or gives
    // nothing when it is missing, not a serial port, or in use by anyone
    // else. The path is looked up once: what is judged is what is opened.
    // Nothing is opened unless the device is a serial terminal with hardware
    // behind it that nobody holds. Never reads, writes or changes a setting
    // or modem line of the port.
    std::optional<ExclusivePort> Claim(const std::filesystem::path &path);

    // Why the last claim of `path` gave what it gave; nothing before the first.
    const ClaimNote *LastClaim(const std::filesystem::path &path) const;
    // How many scans of /proc the claims have made so far.
    unsigned Scans() const { return holders_.Scans(); }

private:
    class Steps;

    MachineView view_;
    Lookups lookups_;
    PrefixLinks links_{lookups_};
    RecentHolders holders_;
    std::map<std::filesystem::path, ClaimNote> lastClaims_;
};

}  // namespace kernel32
