#include "port_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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

// Calls visit(name) for each entry of an open folder under /proc, reading
// until getdents64 says there is no more: a pending signal makes the kernel
// hand back fewer entries than fit, so a short answer is no end.
template <class Visit>
void ForEachEntry(int dirFd, Visit visit)
{
    alignas(8) char buffer[16384];
    for (;;) {
        long bytes = syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (bytes < 0 && errno == EINTR)
            continue;
        if (bytes <= 0)
            return;
        for (long offset = 0; offset < bytes;) {
            auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] != '.')
                visit(entry->d_name);
        }
    }
}

bool IsNumber(const char *name)
{
    for (const char *c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return *name != 0;
}

// Since Linux 6.2 the size of /proc/<pid>/fd is the number of descriptors
// open; earlier kernels give 0, and this process always has some open.
bool FolderSizeCountsDescriptors(int procFd)
{
    struct stat st;
    return fstatat(procFd, "self/fd", &st, 0) == 0 && st.st_size > 0;
}

// /proc/<pid>/task has two links more than the process has threads.
bool HasOtherThreads(int procFd, const char *pid)
{
    char taskPath[300];
    std::snprintf(taskPath, sizeof taskPath, "%s/task", pid);
    struct stat st;
    return fstatat(procFd, taskPath, &st, 0) == 0 && st.st_nlink > 3;
}

}  // namespace

bool MayNameTerminal(std::string_view link, std::string_view askedTarget)
{
    return link.starts_with("/dev/tty") || link.starts_with("/dev/pts/") ||
           (!askedTarget.empty() && link == askedTarget);
}

namespace {

class Scanner {
public:
    Scanner(int procFd, const std::string &askedTarget,
            std::unordered_map<dev_t, std::vector<pid_t>> &holders)
        : procFd_(procFd), askedTarget_(askedTarget), holders_(holders),
          sizeCounts_(FolderSizeCountsDescriptors(procFd))
    {
    }

    void Process(const char *pid)
    {
        char fdPath[300];
        std::snprintf(fdPath, sizeof fdPath, "%s/fd", pid);
        const pid_t number = static_cast<pid_t>(std::atol(pid));
        if (sizeCounts_) {
            // Most processes of a quiet machine are kernel threads, with no
            // descriptors at all: one stat instead of open, read and close.
            struct stat st;
            if (fstatat(procFd_, fdPath, &st, 0) != 0)
                return;
            if (st.st_size > 0) {
                Folder(fdPath, number);
                return;
            }
        } else if (Folder(fdPath, number) > 0) {
            return;
        }
        // No descriptors: a kernel thread, or a process whose main thread has
        // exited while another thread keeps its descriptors.
        if (HasOtherThreads(procFd_, pid))
            Threads(pid, number);
    }

private:
    // Looks at the descriptors in one fd folder; gives how many there were.
    int Folder(const char *path, pid_t pid)
    {
        Fd fds(openat(procFd_, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fds.Get() < 0)
            return 0;  // gone, or another user's process
        std::vector<dev_t> found;
        bool hidden = false;
        int count = 0;
        ForEachEntry(fds.Get(), [&](const char *name) {
            ++count;
            if (hidden)
                return;
            char target[64];
            ssize_t length = readlinkat(fds.Get(), name, target, sizeof target);
            if (length < 0) {
                hidden = errno == EACCES;  // one hidden descriptor: all of them are
                return;
            }
            std::string_view link(target, static_cast<std::size_t>(length));
            if (static_cast<std::size_t>(length) == sizeof target || !MayNameTerminal(link, askedTarget_))
                return;
            struct stat st;
            if (fstatat(fds.Get(), name, &st, 0) == 0 && S_ISCHR(st.st_mode))
                found.push_back(st.st_rdev);
        });
        if (hidden)
            return count;
        for (dev_t device : found) {
            std::vector<pid_t> &pids = holders_[device];
            if (std::find(pids.begin(), pids.end(), pid) == pids.end())
                pids.push_back(pid);
        }
        return count;
    }

    void Threads(const char *pid, pid_t number)
    {
        char taskPath[300];
        std::snprintf(taskPath, sizeof taskPath, "%s/task", pid);
        Fd tasks(openat(procFd_, taskPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (tasks.Get() < 0)
            return;
        ForEachEntry(tasks.Get(), [&](const char *tid) {
            if (!IsNumber(tid) || std::strcmp(tid, pid) == 0)
                return;
            char fdPath[600];
            std::snprintf(fdPath, sizeof fdPath, "%s/task/%s/fd", pid, tid);
            Folder(fdPath, number);
        });
    }

    int procFd_;
    const std::string &askedTarget_;
    std::unordered_map<dev_t, std::vector<pid_t>> &holders_;
    bool sizeCounts_;
};

}  // namespace

HolderIndex HolderIndex::Scan(pid_t self, const std::string &askedTarget)
{
    Fd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (proc.Get() < 0)
        throw std::system_error(errno, std::generic_category(), "cannot read /proc");
    HolderIndex index;
    index.askedTarget_ = askedTarget;
    char selfName[24];
    std::snprintf(selfName, sizeof selfName, "%d", static_cast<int>(self));
    Scanner scanner(proc.Get(), index.askedTarget_, index.holders_);
    ForEachEntry(proc.Get(), [&](const char *name) {
        if (IsNumber(name) && std::strcmp(name, selfName) != 0)
            scanner.Process(name);
    });
    return index;
}

bool HolderIndex::Covers(std::string_view target) const
{
    return MayNameTerminal(target, askedTarget_);
}

bool HolderIndex::Held(dev_t device) const { return holders_.contains(device); }

const std::vector<pid_t> *HolderIndex::Holders(dev_t device) const
{
    auto found = holders_.find(device);
    return found == holders_.end() ? nullptr : &found->second;
}

bool RecentHolders::InBurst(Clock::time_point now) const
{
    return index_ && now - lastCallEnded_ < Gap && now - scannedAt_ < Lifetime;
}

bool RecentHolders::HeldBeforeOpen(pid_t self, const std::string &target, dev_t device,
                                   Clock::time_point now)
{
    const bool reuse = InBurst(now) && scannedBy_ == self && index_->Covers(target) &&
                       std::find(answered_.begin(), answered_.end(), device) == answered_.end();
    const HolderIndex &index = reuse ? *index_ : Scan(self, target, now);
    answered_.push_back(device);
    return index.Held(device);
}

bool RecentHolders::HeldNow(pid_t self, const std::string &target, dev_t device,
                            Clock::time_point now)
{
    const bool held = Scan(self, target, now).Held(device);
    answered_.push_back(device);
    return held;
}

const HolderIndex &RecentHolders::Scan(pid_t self, const std::string &target, Clock::time_point now)
{
    index_ = HolderIndex::Scan(self, target);
    answered_.clear();
    scannedBy_ = self;
    scannedAt_ = now;
    return *index_;
}

}  // namespace kernel32
