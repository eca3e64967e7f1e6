#include "port_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace kernel32 {

namespace {

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool IsPid(const char *name)
{
    if (!*name)
        return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

bool ProcessHolds(int procFd, const char *pid, dev_t device)
{
    char fdPath[300];
    std::snprintf(fdPath, sizeof fdPath, "%s/fd", pid);
    int fdDirFd = openat(procFd, fdPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDirFd < 0)
        return false;  // gone, or another user's process
    Dir fds(fdopendir(fdDirFd));
    if (!fds) {
        close(fdDirFd);
        return false;
    }
    while (dirent *entry = readdir(fds.get())) {
        if (entry->d_name[0] == '.')
            continue;
        char target[16];
        ssize_t length = readlinkat(fdDirFd, entry->d_name, target, sizeof target);
        if (length < 5 || std::memcmp(target, "/dev/", 5) != 0)
            continue;
        struct stat st;
        if (fstatat(fdDirFd, entry->d_name, &st, 0) == 0 && S_ISCHR(st.st_mode) &&
            st.st_rdev == device)
            return true;
    }
    return false;
}

}  // namespace

bool DeviceHeldByOtherProcess(dev_t device, pid_t self)
{
    int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot read /proc");
    Dir proc(fdopendir(procFd));
    if (!proc) {
        int error = errno;
        close(procFd);
        throw std::system_error(error, std::generic_category(), "cannot read /proc");
    }
    char selfName[24];
    std::snprintf(selfName, sizeof selfName, "%d", static_cast<int>(self));
    while (dirent *entry = readdir(proc.get())) {
        if (!IsPid(entry->d_name) || std::strcmp(entry->d_name, selfName) == 0)
            continue;
        if (ProcessHolds(procFd, entry->d_name, device))
            return true;
    }
    return false;
}

}  // namespace kernel32
