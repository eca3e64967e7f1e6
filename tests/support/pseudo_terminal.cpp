/*
 * Fixtures for serial-port tests built from kernel pseudo-terminals. A PseudoTerminal gives a
 * slave node, and WinePrefix points WINEPREFIX at a throwaway prefix whose dosdevices links can
 * name that node. HolderProcess forks a child through HolderChild, and the child keeps the port
 * open in one of the HoldMode ways. HolderChild pairs two pipes: the child writes one byte saying
 * whether it holds, then blocks until the parent closes the release pipe in its destructor. The
 * remaining helpers run single probes in forked children, watch opens through inotify, lay out
 * device folders and count this process's descriptors through /proc/self/fd.
 */
#include "pseudo_terminal.h"

#include "windows.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace {
// Wraps the errno left by the failed call, so it must run before anything else can change errno.
[[noreturn]] void Fail(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// The child leaves with _exit, so it runs none of the parent's atexit handlers or static
// destructors. The wait is retried on EINTR, and a child that did not exit normally gives 255.
int RunInChild(const std::function<int()> &body)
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

// Closes the three ranges around the two kept descriptors. Example: one 8 and other 5 give low 5
// and high 8, so 3–4, 6–7 and 9 up to the largest number are closed. A range whose start passes
// its end, as 3..2 when low is 3, is refused by the kernel and closes nothing.
void CloseAllBut(int one, int other)
{
    const unsigned low = static_cast<unsigned>(std::min(one, other));
    const unsigned high = static_cast<unsigned>(std::max(one, other));
    syscall(SYS_close_range, 3u, low - 1, 0u);
    syscall(SYS_close_range, low + 1, high - 1, 0u);
    syscall(SYS_close_range, high + 1, ~0u, 0u);
}

// Polls the child every 5 ms without blocking. At the deadline it sends SIGKILL and still reaps
// the child, so no zombie is left, and gives -1.
int RunInChildWithin(const std::function<int()> &body, std::chrono::milliseconds limit)
{
    pid_t pid = fork();
    if (pid < 0)
        Fail("fork");
    if (pid == 0)
        _exit(body());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        usleep(5000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps the master from becoming this process's controlling terminal. O_CLOEXEC keeps
    // it out of any program that is exec'd.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        Fail("posix_openpt");
    // grantpt and unlockpt must succeed before the slave can be opened, and ptsname_r then gives
    // the slave's path.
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

// mkdtemp replaces the XXXXXX in place, which the string's writable data() allows. Any previous
// WINEPREFIX is kept so the destructor can put it back.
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

// Restores or removes WINEPREFIX, then deletes the whole prefix. The error_code overload keeps a
// failed removal from throwing out of a destructor.
WinePrefix::~WinePrefix()
{
    if (hadPrevious_)
        setenv("WINEPREFIX", previous_.c_str(), 1);
    else
        unsetenv("WINEPREFIX");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

// The old link goes first because create_symlink fails when the name already exists. Number 3
// gives dosdevices/com3.
void WinePrefix::Link(int number, const std::filesystem::path &target) const
{
    Unlink(number);
    std::filesystem::create_symlink(target, DosDevices() / ("com" + std::to_string(number)));
}

// A link that is not there is not an error: the error code is ignored.
void WinePrefix::Unlink(int number) const
{
    std::error_code ignored;
    std::filesystem::remove(DosDevices() / ("com" + std::to_string(number)), ignored);
}

namespace {
// Handed to the holder's second thread: the port path, then the report and release pipe ends.
struct OrphanedHold {
    std::string path;
    int ready;
    int release;
};

// /proc/self names the thread group, so its State line shows Z once the main thread has exited
// while other threads still run. Any Z in that line counts, and a missing State line gives false.
bool MainThreadGone()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') != std::string::npos;
    return false;
}

// Runs in the holder's second thread: holds the port after main has exited.
void *HoldAfterMainExit(void *argument)
{
    // Opens the port first, then waits up to 400 × 5 ms (2 s) for the main thread to be gone. It
    // reports holding only when both hold. After release, _exit ends the whole process.
    auto *hold = static_cast<OrphanedHold *>(argument);
    int fd = open(hold->path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    for (int i = 0; i < 400 && !MainThreadGone(); ++i)
        usleep(5000);
    HolderChild::Report(hold->ready, fd >= 0 && MainThreadGone());
    HolderChild::AwaitRelease(hold->release);
    _exit(0);
}

// Runs in the holder's second thread: a table of its own, then the port.
void *HoldWithOwnTable(void *argument)
{
    // unshare(CLONE_FILES) gives this thread a private copy of the descriptor table. The port's
    // descriptor then exists only in that copy, while the main thread keeps the shared table.
    auto *hold = static_cast<OrphanedHold *>(argument);
    HolderChild::Report(hold->ready, unshare(CLONE_FILES) == 0 &&
                                         open(hold->path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) >= 0);
    HolderChild::AwaitRelease(hold->release);
    _exit(0);
}

// Makes each ancestor folder of path, but not the last component, and accepts ones that exist.
// Example: "/a/b/c" makes "/a", then "/a/b". The search starts at index 1 to pass the root's
// slash.
bool MakeParents(const std::string &path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    return true;
}

// In a mount namespace of its own, under a /dev of its own: the port at
// `path` bind-mounted at `at`, then opened there. Gives the descriptor. The
// new /dev is laid out aside first, while the port's own node is still in
// reach, then moved over /dev.
int OpenElsewhere(const std::string &path, const std::string &at)
{
    char aside[] = "/tmp/portlotse-dev-XXXXXX";
    if (!mkdtemp(aside))
        return -1;
    // The first four characters of at, "/dev", are dropped, so at "/dev/tty/port" puts the node at
    // aside + "/tty/port".
    const std::string node = aside + at.substr(4);
    // Marking the whole tree private keeps the mounts that follow from reaching the parent's
    // namespace. The && chain stops at the first failure.
    bool made = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                mount("portlotse-dev", aside, "tmpfs", 0, "mode=755") == 0 && MakeParents(node);
    if (made) {
        // The empty regular file only serves as the mount point for the port's bind mount.
        int file = open(node.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        // The bind mount must come before the move, while path under the real /dev is still
        // reachable.
        made = file >= 0 && close(file) == 0 && mount(path.c_str(), node.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(aside, "/dev", nullptr, MS_MOVE, nullptr) == 0;
    }
    // After the move the aside folder is an empty directory and can be removed.
    rmdir(aside);
    return made ? open(at.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
}
}  // namespace

// Example: length 10 gives "/dev/", a 4-byte folder reaching 9 bytes, and one x: "/dev/ppppx".
// Length 300 gives a 200-byte folder and a slash (206 bytes), then 93 p's (299) and one x. No
// component exceeds 200 bytes, and the last one ends in x.
std::string DevicePathOfLength(std::size_t length)
{
    std::string path = "/dev/";
    while (path.size() + 1 < length) {
        const std::size_t folder = std::min<std::size_t>(200, length - path.size() - 1);
        path.append(folder, 'p');
        if (path.size() + 1 < length)
            path += '/';
    }
    path.append(length - path.size(), 'x');
    return path;
}

HolderProcess::HolderProcess(const std::string &path, HoldMode mode, int crowd)
{
    Start(path, mode, crowd, {});
}

HolderProcess::HolderProcess(const std::string &path, HoldMode mode, const std::string &at)
{
    // crowd gets the usual 2000, which only Crowded reads.
    Start(path, mode, 2000, at);
}

HolderChild::HolderChild(const std::function<void(int report, int release)> &hold)
{
    int ready[2];
    int release[2];
    // Both pipes are O_CLOEXEC; the child keeps only its two ends past CloseAllBut.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
        Fail("pipe");
    pid_ = fork();
    if (pid_ < 0)
        Fail("fork");
    if (pid_ == 0) {
        // Nothing of the parent's: above all not the release pipes of other
        // holders, which would keep them from ever seeing theirs close.
        CloseAllBut(ready[1], release[0]);
        hold(ready[1], release[0]);
        _exit(0);
    }
    // The parent closes its copies of the child's ends. Otherwise the ready read could never see
    // end-of-file when the child dies unreported, and the child's release read could never see the
    // parent's close.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 0;
    // A child that exits before reporting gives end-of-file here, so holding_ stays false.
    if (read(ready[0], &ok, 1) != 1)
        ok = 0;
    close(ready[0]);
    holding_ = ok != 0;
}

// Closing the release write end wakes the child's AwaitRelease with end-of-file. The wait then
// reaps the child, so destruction blocks until it has let go and exited.
HolderChild::~HolderChild()
{
    close(release_);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

void HolderChild::Report(int report, bool holding)
{
    // One byte, 1 or 0. A child that cannot write it exits with status 1.
    const char ok = holding;
    if (write(report, &ok, 1) != 1)
        _exit(1);
}

void HolderChild::AwaitRelease(int release)
{
    char byte;
    // Returns on a byte, on end-of-file or on any error other than EINTR.
    while (read(release, &byte, 1) < 0 && errno == EINTR) {
    }
}

void HolderProcess::Start(const std::string &path, HoldMode mode, int crowd, const std::string &at)
{
    // The reference captures hold because HolderChild's constructor forks and runs this lambda
    // before Start returns.
    child_ = std::make_unique<HolderChild>([&](int report, int release) {
        if (mode == HoldMode::Orphaned || mode == HoldMode::OwnTableThread) {
            // Static, so the thread's argument outlives the main thread's stack, which is gone
            // once that thread leaves through SYS_exit.
            static OrphanedHold hold;
            hold = {path, report, release};
            pthread_t thread;
            if (pthread_create(&thread, nullptr,
                               mode == HoldMode::Orphaned ? HoldAfterMainExit : HoldWithOwnTable,
                               &hold) != 0)
                _exit(1);
            // In OwnTableThread the main thread waits here, still alive with the shared table. The
            // second thread's _exit ends the process, so this join does not return.
            if (mode == HoldMode::OwnTableThread)
                pthread_join(thread, nullptr);
            // Ends the main thread alone, unwinding nothing of the test's stack.
            syscall(SYS_exit, 0);
        }
        bool ok = false;
        HANDLE handle = INVALID_HANDLE_VALUE;
        int fd = -1;
        if (mode == HoldMode::StandIn) {
            // Share mode 0 asks Wine for sole use of the port, as a Windows program opening it
            // would.
            handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_WRITE_THROUGH, nullptr);
            ok = handle != INVALID_HANDLE_VALUE;
        } else {
            if (mode == HoldMode::Crowded) {
                // Raises the descriptor limit to crowd + 100 and fills crowd slots with /dev/null,
                // so the port's descriptor is numbered above them. With crowd 2000 that number
                // exceeds 2000.
                rlimit limit{static_cast<rlim_t>(crowd + 100), static_cast<rlim_t>(crowd + 100)};
                setrlimit(RLIMIT_NOFILE, &limit);
                for (int i = 0; i < crowd; ++i)
                    open("/dev/null", O_RDONLY);
            }
            if (mode == HoldMode::ControllingTerminal) {
                // A session leader's first terminal becomes its controlling one.
                int terminal = setsid() >= 0 ? open(path.c_str(), O_RDWR | O_NONBLOCK) : -1;
                // The /dev/tty descriptor refers to the controlling terminal. Closing the direct
                // one leaves the port held only through /dev/tty.
                fd = terminal >= 0 ? open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
                if (terminal >= 0)
                    close(terminal);
            } else if (mode == HoldMode::BoundElsewhere) {
                fd = OpenElsewhere(path, at);
            } else if (mode == HoldMode::BoundDetached) {
                fd = OpenElsewhere(path, at);
                // MNT_DETACH unmounts lazily, so the open descriptor stays usable. A failed
                // unmount counts as not holding.
                if (fd >= 0 && umount2(at.c_str(), MNT_DETACH) != 0) {
                    close(fd);
                    fd = -1;
                }
            } else if (mode == HoldMode::RingRegistered || mode == HoldMode::RingSlot) {
                fd = HoldInRing(path, mode == HoldMode::RingSlot ? RingHold::OpenedIntoSlot : RingHold::Registered);
            } else if (mode == HoldMode::PathOnly) {
                fd = open(path.c_str(), O_PATH);
            } else if (mode == HoldMode::DevptsTwin) {
                const std::string twin = testsupport::DevptsTwin(path);
                // An empty twin path means the twin could not be made, which counts as not
                // holding.
                fd = twin.empty() ? -1 : open(twin.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            } else {
                fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            }
            ok = fd >= 0;
            // Flock and Exclusive build on the plain open and hold only when the lock or TIOCEXCL
            // also succeeds.
            if (ok && mode == HoldMode::Flock)
                ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (ok && mode == HoldMode::Exclusive)
                ok = ioctl(fd, TIOCEXCL) == 0;
        }
        HolderChild::Report(report, ok);
        HolderChild::AwaitRelease(release);
        // A pty keeps the exclusive flag past the last close: let go properly.
        if (mode == HoldMode::Exclusive && fd >= 0)
            ioctl(fd, TIOCNXCL);
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        _exit(0);
    });
}

int OpenInChild(const std::string &path)
{
    return RunInChild([&] {
        // Root is not stopped by the exclusive flag, so the probe drops root first. 254 marks a
        // failed setuid; otherwise the result is open's errno, or 0.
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
    // CreateFileA runs in a child, so any handle it gives ends with that child. Exit status 0
    // means success.
    return RunInChild([&] {
        std::string name = "COM" + std::to_string(number);
        HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return 1;
        CloseHandle(h);
        return 0;
    }) == 0;
}

bool LeaveExclusiveFlag(const std::string &path)
{
    // The child exits with the descriptor still open. Its close by the kernel does not clear
    // TIOCEXCL, so the flag stays set.
    return RunInChild([&] {
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return fd >= 0 && ioctl(fd, TIOCEXCL) == 0 ? 0 : 1;
    }) == 0;
}

bool ExclusiveFlagIsSet(const std::string &path)
{
    // Without root, an open refused with EBUSY is taken as the flag being set. As root, TIOCGEXCL
    // reads the flag directly.
    if (geteuid() != 0)
        return OpenInChild(path) == EBUSY;
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        Fail("open to read the exclusive flag");
    int set = 0;
    ioctl(fd, TIOCGEXCL, &set);
    close(fd);
    return set != 0;
}

void ClearExclusiveFlag(const std::string &path)
{
    // A path that cannot be opened is left as it is, with no error.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ioctl(fd, TIOCNXCL);
        close(fd);
    }
}

OpenWatch::OpenWatch()
{
    // Non-blocking, so Opens can drain the queue and stop once it is empty.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        Fail("inotify_init1");
}

OpenWatch::~OpenWatch() { close(fd_); }

void OpenWatch::Add(const std::string &path)
{
    if (inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0)
        Fail("inotify_add_watch");
}

// Reads until nothing more is queued (EAGAIN), so each call drains all pending events. Each record
// is an inotify_event header plus len bytes of name, which is how at steps to the next record.
int OpenWatch::Opens()
{
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t bytes = read(fd_, buffer, sizeof buffer);
        if (bytes <= 0)
            return opens;
        for (ssize_t at = 0; at < bytes;) {
            auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            opens += (event->mask & IN_OPEN) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

DeviceFolder::DeviceFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "portlotse-dev-XXXXXX");
    if (!mkdtemp(pattern.data()))
        Fail("mkdtemp");
    root_ = pattern;
}

DeviceFolder::~DeviceFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

bool DeviceFolder::CopyNode(const std::string &name, const std::string &original)
{
    struct stat st;
    // Only a character device is copied. mknod with its st_rdev makes a second node for the same
    // device, mode 0600; a refusal gives false.
    if (stat(original.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    return mknod((root_ / name).c_str(), S_IFCHR | 0600, st.st_rdev) == 0;
}

void DeviceFolder::Touch(const std::string &name)
{
    // The temporary stream creates the empty file and closes it at the end of the statement.
    std::ofstream((root_ / name).string());
}

std::filesystem::path DeviceFolder::Terminal(const std::string &name)
{
    // terminals_ keeps the terminal, and so its master, open while the link is in use; the link
    // points at its slave path.
    terminals_.push_back(std::make_unique<PseudoTerminal>());
    const std::filesystem::path node = root_ / name;
    std::filesystem::create_symlink(terminals_.back()->SlavePath(), node);
    return node;
}

namespace {
template <class Visit>
void ForEachDescriptor(Visit visit)
{
    // Lists /proc/self/fd and passes each link target to visit. It skips dot entries and the
    // listing's own descriptor, which would otherwise be counted.
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        Fail("opendir /proc/self/fd");
    int own = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        char target[256];
        // readlinkat writes no terminating NUL, so one byte is kept for it; targets longer than
        // 255 bytes are cut.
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
    // Counts only targets that equal path exactly.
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
