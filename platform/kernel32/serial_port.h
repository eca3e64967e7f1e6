// One serial port held open exclusively, released when the object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace kernel32 {

class ExclusivePort {
public:
    // Claims the character device at `path` for this process alone, or gives
    // nothing when it is missing, not a serial port, or in use by anyone else.
    // Never reads, writes or changes a setting or modem line of the port.
    static std::optional<ExclusivePort> Claim(const std::filesystem::path &path);

    ExclusivePort(ExclusivePort &&other) noexcept;
    ExclusivePort &operator=(ExclusivePort &&other) noexcept;
    ExclusivePort(const ExclusivePort &) = delete;
    ExclusivePort &operator=(const ExclusivePort &) = delete;
    ~ExclusivePort();

    int Descriptor() const { return fd_; }

private:
    explicit ExclusivePort(int fd) : fd_(fd) {}
    void Release() noexcept;

    int fd_ = -1;
    bool exclusiveFlagOurs_ = false;
};

}  // namespace kernel32
