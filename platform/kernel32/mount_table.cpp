#include "mount_table.h"

#include "proc_folders.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <deque>

namespace kernel32 {

namespace {

constexpr std::array<std::string_view, 40> Answering{
    // The kernel's own.
    "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "ramfs", "cgroup", "cgroup2", "securityfs", "debugfs",
    "tracefs", "configfs", "mqueue", "hugetlbfs", "pstore", "bpf", "efivarfs", "fusectl", "binfmt_misc",
    "nsfs",
    // Local disks.
    "ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "vfat", "msdos", "exfat", "ntfs", "ntfs3", "jfs",
    "reiserfs", "hfsplus", "iso9660", "udf", "squashfs", "erofs", "overlay", "zfs"};

// The fields of one mountinfo line that matter: its mount point and type.
bool MountOf(std::string_view line, std::string_view &point, std::string_view &type)
{
    // "36 35 98:0 /root /mnt rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
    std::size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        at = line.find(' ', at);
        if (at == std::string_view::npos)
            return false;
        ++at;
    }
    const std::size_t end = line.find(' ', at);
    const std::size_t dash = line.find(" - ", end);
    if (end == std::string_view::npos || dash == std::string_view::npos)
        return false;
    point = line.substr(at, end - at);
    const std::size_t typeStart = dash + 3;
    type = line.substr(typeStart, line.find(' ', typeStart) - typeStart);
    return true;
}

// Whether `path` is `point` or lies below it.
bool Within(std::string_view path, std::string_view point)
{
    if (point == "/")
        return true;
    return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

}  // namespace

bool AlwaysAnswers(std::string_view type)
{
    return std::find(Answering.begin(), Answering.end(), type) != Answering.end();
}

std::vector<std::string> MountsThatMayStall(std::string_view mountinfo)
{
    std::vector<std::string> points;
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        std::string_view point, type;
        if (MountOf(mountinfo.substr(0, end), point, type) && !AlwaysAnswers(type))
            points.push_back(Unescaped(point));
        if (end == std::string_view::npos)
            break;
        mountinfo.remove_prefix(end + 1);
    }
    return points;
}

MountTable::MountTable() : fd_(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

MountTable::~MountTable()
{
    if (fd_ >= 0)
        close(fd_);
}

// Reads the table again when the kernel says it changed (POLLPRI): one poll
// per question in the common case.
bool MountTable::Refresh()
{
    if (fd_ < 0)
        fd_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);  // out of descriptors when made
    if (fd_ < 0)
        return false;
    pollfd changed{fd_, POLLPRI, 0};
    if (read_ && (poll(&changed, 1, 0) == 0 || (changed.revents & (POLLPRI | POLLERR)) == 0))
        return true;
    std::string text;
    char buffer[8192];
    if (lseek(fd_, 0, SEEK_SET) != 0)
        return false;
    for (;;) {
        const ssize_t length = read(fd_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            return read_ = false;
        if (length == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(length));
    }
    mayStall_ = MountsThatMayStall(text);
    return read_ = true;
}

bool MountTable::MayStall(std::string_view path) const
{
    return std::any_of(mayStall_.begin(), mayStall_.end(), [&](const std::string &point) { return Within(path, point); });
}

// Follows `path` name by name as the kernel would, asking each name only of a
// mount that always answers: a link read on the way may lead anywhere.
bool MountTable::WalkIsLocal(const std::string &path) const
{
    if (!path.starts_with('/'))
        return false;
    std::deque<std::string> names;
    const auto push = [&names](std::string_view text) {
        std::deque<std::string> parts;
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find('/', at), text.size());
            if (end > at)
                parts.emplace_back(text.substr(at, end - at));
            at = end + 1;
        }
        names.insert(names.begin(), parts.begin(), parts.end());
    };
    push(path);
    std::string at = "/";
    for (int links = 0; !names.empty();) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            const std::size_t slash = at.rfind('/');
            at.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
            continue;
        }
        const std::string next = (at == "/" ? at : at + "/") + name;
        if (MayStall(next))
            return false;
        struct stat st;
        if (lstat(next.c_str(), &st) != 0)
            return true;  // the lookup ends here, on a mount that answers
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(next.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target || ++links > 40)
            return true;  // the lookup ends here too
        const std::string_view link(target, static_cast<std::size_t>(length));
        if (link.starts_with('/'))
            at.assign(1, '/');
        push(link);
    }
    return true;
}

bool MountTable::AllLocal(const std::vector<std::string> &paths)
{
    std::lock_guard lock(mutex_);
    if (!Refresh())
        return false;
    // Nothing mounted that may stall, the common case: nothing to walk.
    if (mayStall_.empty())
        return true;
    return std::all_of(paths.begin(), paths.end(), [this](const std::string &path) { return WalkIsLocal(path); });
}

}  // namespace kernel32
