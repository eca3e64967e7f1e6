#include "pseudo_terminal.h"

#include "windows.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace {
[[noreturn]] void Fail(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Runs `body` in a child and gives its exit status.
template <class Body>
int InChild(Body body)
{
    pid_t pid = fork();
    if (pid < 0)
        Fail("fork");
    if (pid == 0)
        _exit(body());
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}
}  // namespace

PseudoTerminal::PseudoTerminal()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        Fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        Fail("grantpt/unlockpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        Fail("ptsname_r");
    slavePath_ = name;
    // Let an unprivileged holder get as far as the exclusive-use check.
    chmod(slavePath_.c_str(), 0666);
}

PseudoTerminal::~PseudoTerminal()
{
    if (master_ >= 0)
        close(master_);
}

WinePrefix::WinePrefix()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "portlotse-prefix-XXXXXX");
    if (!mkdtemp(pattern.data()))
        Fail("mkdtemp");
    root_ = pattern;
    std::filesystem::create_directory(DosDevices());
    if (const char *previous = std::getenv("WINEPREFIX")) {
        previous_ = previous;
        hadPrevious_ = true;
    }
    setenv("WINEPREFIX", root_.c_str(), 1);
}

WinePrefix::~WinePrefix()
{
    if (hadPrevious_)
        setenv("WINEPREFIX", previous_.c_str(), 1);
    else
        unsetenv("WINEPREFIX");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void WinePrefix::Link(int number, const std::filesystem::path &target) const
{
    Unlink(number);
    std::filesystem::create_symlink(target, DosDevices() / ("com" + std::to_string(number)));
}

void WinePrefix::Unlink(int number) const
{
    std::error_code ignored;
    std::filesystem::remove(DosDevices() / ("com" + std::to_string(number)), ignored);
}

HolderProcess::HolderProcess(const std::string &path, HoldMode mode)
{
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
        Fail("pipe");
    pid_ = fork();
    if (pid_ < 0)
        Fail("fork");
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        char ok = 0;
        if (mode == HoldMode::StandIn) {
            std::string name = path;
            ok = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH,
                             nullptr) != INVALID_HANDLE_VALUE;
        } else {
            if (mode == HoldMode::Crowded) {
                rlimit limit{4096, 4096};
                setrlimit(RLIMIT_NOFILE, &limit);
                for (int i = 0; i < 2000; ++i)
                    open("/dev/null", O_RDONLY);
            }
            int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ok = fd >= 0;
            if (ok && mode == HoldMode::Flock)
                ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (ok && mode == HoldMode::Exclusive)
                ok = ioctl(fd, TIOCEXCL) == 0;
        }
        if (write(ready[1], &ok, 1) != 1)
            _exit(1);
        char byte;
        while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(0);  // the kernel closes the port; a TIOCEXCL flag is left behind
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 0;
    if (read(ready[0], &ok, 1) != 1)
        ok = 0;
    close(ready[0]);
    holding_ = ok != 0;
}

HolderProcess::~HolderProcess()
{
    close(release_);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

int OpenInChild(const std::string &path)
{
    return InChild([&] {
        if (geteuid() == 0 && setuid(65534) != 0)
            return 254;
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return errno;
        close(fd);
        return 0;
    });
}

bool CreateFileInChild(int number)
{
    return InChild([&] {
        std::string name = "COM" + std::to_string(number);
        HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH, nullptr);
        return h != INVALID_HANDLE_VALUE ? 0 : 1;
    }) == 0;
}

namespace {
template <class Visit>
void ForEachDescriptor(Visit visit)
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        Fail("opendir /proc/self/fd");
    int own = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        char target[256];
        ssize_t n = readlinkat(own, entry->d_name, target, sizeof target - 1);
        if (n < 0)
            continue;
        target[n] = 0;
        visit(std::string(target));
    }
    closedir(dir);
}
}  // namespace

int DescriptorsOn(const std::string &path)
{
    int count = 0;
    ForEachDescriptor([&](const std::string &target) { count += target == path; });
    return count;
}

int OpenDescriptorCount()
{
    int count = 0;
    ForEachDescriptor([&](const std::string &) { ++count; });
    return count;
}

}  // namespace testsupport
