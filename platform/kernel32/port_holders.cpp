#include "port_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace kernel32 {

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Calls visit(name) for each entry of an open folder under /proc until it
// answers true. Straight getdents64: the scan runs for every probe, and /proc
// is wide.
template <class Visit>
bool AnyEntry(int dirFd, Visit visit)
{
    alignas(8) char buffer[16384];
    // procfs fills the buffer while entries fit; with room left for the
    // longest entry, the folder has no more, and one call is saved.
    constexpr long RoomForAnyEntry = sizeof(dirent64) + 8;
    for (;;) {
        long bytes = syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (bytes <= 0)
            return false;
        for (long offset = 0; offset < bytes;) {
            auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] != '.' && visit(entry->d_name))
                return true;
        }
        if (bytes <= static_cast<long>(sizeof buffer) - RoomForAnyEntry)
            return false;
    }
}

bool IsPid(const char *name)
{
    for (const char *c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return *name != 0;
}

enum class Look { NotHere, Holds, Hidden };

Look LookAtDescriptor(int fdDirFd, const char *name, dev_t device)
{
    char target[16];
    ssize_t length = readlinkat(fdDirFd, name, target, sizeof target);
    if (length < 0)
        return errno == EACCES ? Look::Hidden : Look::NotHere;
    if (length < 5 || std::memcmp(target, "/dev/", 5) != 0)
        return Look::NotHere;
    struct stat st;
    if (fstatat(fdDirFd, name, &st, 0) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device)
        return Look::Holds;
    return Look::NotHere;
}

// Since Linux 6.2 the size of /proc/<pid>/fd is the number of descriptors
// open; earlier kernels give 0, and this process always has some open.
bool FolderSizeCountsDescriptors(int procFd)
{
    struct stat st;
    return fstatat(procFd, "self/fd", &st, 0) == 0 && st.st_size > 0;
}

bool ProcessHolds(int procFd, const char *pid, dev_t device, bool sizeCounts)
{
    char fdPath[300];
    std::snprintf(fdPath, sizeof fdPath, "%s/fd", pid);
    if (sizeCounts) {
        // Most processes of a quiet machine are kernel threads, with no
        // descriptors at all: one stat instead of open, read and close.
        struct stat st;
        if (fstatat(procFd, fdPath, &st, 0) != 0 || st.st_size == 0)
            return false;
    }
    Fd fds(openat(procFd, fdPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fds.Get() < 0)
        return false;  // gone, or another user's process
    bool hidden = false;
    bool holds = AnyEntry(fds.Get(), [&](const char *name) {
        Look look = LookAtDescriptor(fds.Get(), name, device);
        hidden = look == Look::Hidden;  // one hidden descriptor: all of them are
        return look == Look::Holds || hidden;
    });
    return holds && !hidden;
}

}  // namespace

bool DeviceHeldByOtherProcess(dev_t device, pid_t self)
{
    Fd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (proc.Get() < 0)
        throw std::system_error(errno, std::generic_category(), "cannot read /proc");
    char selfName[24];
    std::snprintf(selfName, sizeof selfName, "%d", static_cast<int>(self));
    const bool sizeCounts = FolderSizeCountsDescriptors(proc.Get());
    return AnyEntry(proc.Get(), [&](const char *name) {
        return IsPid(name) && std::strcmp(name, selfName) != 0 &&
               ProcessHolds(proc.Get(), name, device, sizeCounts);
    });
}

}  // namespace kernel32
