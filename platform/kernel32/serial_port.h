// Serial ports claimed exclusively, released when the claim goes.
#pragma once

#include "port_holders.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>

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
    void Release() noexcept;

    int fd_ = -1;
    bool exclusiveFlagOurs_ = false;
};

// Where the stand-in looks at the machine. Tests point it at folders they lay out.
struct MachineView {
    std::filesystem::path devices = "/dev";
    std::filesystem::path ttyDrivers = "/proc/tty/drivers";
    std::filesystem::path charDevices = "/sys/dev/char";
};

// The serial ports of this machine as COM ports, with what the last look at
// /proc found, so that one burst of calls costs one scan plus one per claim.
class SerialPorts {
public:
    explicit SerialPorts(MachineView view = {}) : view_(std::move(view)) {}

    // The device that COM<number> stands for now; nothing when it has none.
    std::optional<std::filesystem::path> Resolve(unsigned number) const;

    // Claims the character device at `path` for this process alone, or gives
    // nothing when it is missing, not a serial port, or in use by anyone
    // else. Nothing is opened unless the device is a serial terminal with
    // hardware behind it that nobody holds. Never reads, writes or changes a
    // setting or modem line of the port.
    std::optional<ExclusivePort> Claim(const std::filesystem::path &path);

private:
    std::optional<ExclusivePort> ClaimNow(const std::filesystem::path &path);
    bool KnownWithoutHardware(dev_t device) const;

    MachineView view_;
    RecentHolders holders_;
};

}  // namespace kernel32
