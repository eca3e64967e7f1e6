// A sysfs tree a test lays out: devices/... folders and dev/char/MAJOR:MINOR
// links into them, as the kernel makes them.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class FakeSysfs {
public:
    FakeSysfs();
    ~FakeSysfs();
    FakeSysfs(const FakeSysfs &) = delete;
    FakeSysfs &operator=(const FakeSysfs &) = delete;

    const std::filesystem::path &Root() const { return root_; }
    std::filesystem::path CharDevices() const { return root_ / "dev/char"; }
    std::filesystem::path Devices() const { return root_ / "devices"; }

    // A tty at devices/<tty>, reached through dev/char/<major>:<minor>.
    void Tty(unsigned major, unsigned minor, const std::string &tty) const;
    // The same for the device number of the node at `node` (a pseudo-terminal
    // standing in for a serial device).
    void TtyOf(const std::filesystem::path &node, const std::string &tty) const;
    // A UART of the main board, ttyS<index>, with its type: 0 when no
    // hardware sits behind it.
    void Uart(const std::filesystem::path &node, unsigned index, int type) const;
    // A USB adapter at devices/<device> with its ids, and its tty <name>
    // below its first interface.
    void UsbTty(const std::filesystem::path &node, const std::string &device, const std::string &name,
                const char *vendor, const char *product) const;
    void Write(const std::filesystem::path &file, const std::string &text) const;

private:
    std::filesystem::path root_;
};

}  // namespace testsupport
