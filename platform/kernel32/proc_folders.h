// Reading /proc without surprises: descriptors closed however a look ends,
// folders read to their real end, and the errors that only mean "gone".
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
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

// /dev/tty: whoever holds it holds its controlling terminal.
inline const dev_t ControllingTerminalDevice = makedev(5, 0);

// What /proc/<pid>/stat (or a thread's) tells after the command name, which
// stands in parentheses and may hold blanks and parentheses itself.
struct StatFields {
    char state = 0;         // R running or waiting for a processor, S and D waiting, T and t stopped, ...
    dev_t terminal = 0;     // the controlling terminal; 0 when none
};

inline std::optional<StatFields> ParseStat(std::string_view text)
{
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::string rest(text.substr(close + 1));
    StatFields fields;
    int parent = 0, group = 0, session = 0;
    unsigned long number = 0;
    if (std::sscanf(rest.c_str(), " %c %d %d %d %lu", &fields.state, &parent, &group, &session, &number) != 5)
        return std::nullopt;
    // The kernel's encoding of tty_nr.
    if (number != 0)
        fields.terminal = makedev((number >> 8) & 0xfff, (number & 0xff) | ((number >> 12) & 0xfff00));
    return fields;
}

// seq_file_path and mountinfo write blanks, tabs, line breaks and
// backslashes as \ooo.
inline std::string Unescaped(std::string_view path)
{
    std::string plain;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto octal = [&](std::size_t at) { return at < path.size() && path[at] >= '0' && path[at] <= '7'; };
        if (path[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3) && path[i + 1] <= '3') {
            plain.push_back(static_cast<char>((path[i + 1] - '0') * 64 + (path[i + 2] - '0') * 8 + (path[i + 3] - '0')));
            i += 3;
        } else {
            plain.push_back(path[i]);
        }
    }
    return plain;
}

inline bool IsNumber(const char *name)
{
    for (const char *c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return *name != 0;
}

}  // namespace kernel32
