// Reading /proc without surprises: descriptors closed however a look ends,
// folders read to their real end, and the errors that only mean "gone".
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kernel32 {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { Reset(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

private:
    void Reset()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

    int fd_;
};

// The process, thread or descriptor went away while we looked: no holder.
inline bool Gone(int error) { return error == ENOENT || error == ESRCH; }

// Another user's process, which only root may look into: it stays unseen.
inline bool Hidden(int error) { return error == EACCES || error == EPERM; }

// Calls visit(name) for each entry of an open folder, reading until
// getdents64 says there is no more: a pending signal makes the kernel hand
// back fewer entries than fit, so a short answer is no end. Gives 0, or the
// errno of a read that failed.
template <class Visit>
int ForEachEntry(int dirFd, Visit visit)
{
    alignas(8) char buffer[16384];
    for (;;) {
        long bytes = syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (bytes < 0 && errno == EINTR)
            continue;
        if (bytes < 0)
            return errno;
        if (bytes == 0)
            return 0;
        for (long offset = 0; offset < bytes;) {
            auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] != '.')
                visit(entry->d_name);
        }
    }
}

inline bool IsNumber(const char *name)
{
    for (const char *c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return *name != 0;
}

}  // namespace kernel32
