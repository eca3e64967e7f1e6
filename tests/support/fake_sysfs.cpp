/*
 * Builds a sysfs-like tree in a fresh folder under /tmp, where each tty gets a devices/<path>/dev
 * file holding MAJOR:MINOR and a dev/char/MAJOR:MINOR symlink that leads back to that folder.
 * TtyOf reads the numbers from an existing device node. Uart and UsbTty build on TtyOf: Uart adds
 * a type file to the tty, and UsbTty writes vendor and product files on the parent device. The
 * destructor removes the whole tree.
 */
#include "fake_sysfs.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

FakeSysfs::FakeSysfs()
{
    // mkdtemp rewrites the XXXXXX in place, so the array must be writable; afterwards name holds
    // the created folder.
    char name[] = "/tmp/portlotse-sysfs.XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("cannot make a sysfs folder");
    root_ = name;
    fs::create_directories(root_ / "dev/char");
}

FakeSysfs::~FakeSysfs()
{
    std::error_code ignored;
    // Errors are ignored so that removing a partly gone tree never throws from the destructor.
    fs::remove_all(root_, ignored);
}

void FakeSysfs::Tty(unsigned major, unsigned minor, const std::string &tty) const
{
    fs::create_directories(Devices() / tty);
    Write(Devices() / tty / "dev", std::to_string(major) + ":" + std::to_string(minor));
    // The target is relative: two levels up from dev/char is the root, so the link resolves inside
    // this tree wherever it lies. Registering the same numbers twice throws, because
    // create_symlink fails when the link already exists.
    fs::create_symlink(fs::path("../../devices") / tty,
                       CharDevices() / (std::to_string(major) + ":" + std::to_string(minor)));
}

void FakeSysfs::TtyOf(const fs::path &node, const std::string &tty) const
{
    struct stat st;
    if (stat(node.c_str(), &st) != 0)
        throw std::runtime_error("no node at " + node.string());
    Tty(major(st.st_rdev), minor(st.st_rdev), tty);
}

void FakeSysfs::Uart(const fs::path &node, unsigned index, int type) const
{
    const std::string tty = "platform/serial8250/tty/ttyS" + std::to_string(index);
    TtyOf(node, tty);
    Write(Devices() / tty / "type", std::to_string(type));
}

void FakeSysfs::UsbTty(const fs::path &node, const std::string &device, const std::string &name,
                       const char *vendor, const char *product) const
{
    Write(Devices() / device / "idVendor", vendor);
    Write(Devices() / device / "idProduct", product);
    // For example, device "usb1/1-1" gives the interface "usb1/1-1/1-1:1.0".
    const std::string interface = device + "/" + fs::path(device).filename().string() + ":1.0";
    TtyOf(node, interface + "/" + name + "/tty/" + name);
}

void FakeSysfs::Write(const fs::path &file, const std::string &text) const
{
    fs::create_directories(file.parent_path());
    // Every value is written with a trailing newline, and missing parent folders are created
    // first.
    std::ofstream(file) << text << "\n";
}

}  // namespace testsupport
