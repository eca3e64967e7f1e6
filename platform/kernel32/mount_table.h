// Which mounts of this process's mount namespace could keep a lookup
// waiting: everything but the kernel's own file systems and those on local
// disks. Read from /proc/self/mountinfo, never by touching a mount.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kernel32 {

// Whether a file system of type `type` (mountinfo's field after the " - ")
// always answers: the kernel's own (proc, sysfs, devtmpfs, devpts, tmpfs, ...)
// and those of local disks (ext4, xfs, btrfs, ...). FUSE, network file
// systems and automounts may not.
bool AlwaysAnswers(std::string_view type);

// The mount points of the mounts in the text of a mountinfo file whose file
// system may not answer, unescaped.
std::vector<std::string> MountsThatMayStall(std::string_view mountinfo);

class MountTable {
public:
    MountTable();
    ~MountTable();
    MountTable(const MountTable &) = delete;
    MountTable &operator=(const MountTable &) = delete;

    // Whether looking up each of `paths` (absolute; links followed as the
    // kernel follows them) passes only through mounts that always answer.
    // Links on the way are read to know where they lead, which asks only
    // file systems that always answer. False when the table cannot be read.
    bool AllLocal(const std::vector<std::string> &paths);

private:
    bool Refresh();
    bool MayStall(std::string_view path) const;
    bool WalkIsLocal(const std::string &path) const;

    std::mutex mutex_;
    int fd_ = -1;  // /proc/self/mountinfo, polled for changes of the table
    bool read_ = false;
    std::vector<std::string> mayStall_;
};

}  // namespace kernel32
