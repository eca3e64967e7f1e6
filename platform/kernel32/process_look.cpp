#include "process_look.h"

#include "proc_folders.h"

#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kernel32 {

namespace {

// /dev/tty: whoever holds it holds its controlling terminal.
const dev_t ControllingTerminalDevice = makedev(5, 0);

// The device a /proc descriptor link leads to, taken from what the kernel
// already knows (AT_STATX_DONT_SYNC): no file system is asked, so a stalled
// one cannot stall us. Gives 0 and the file's type, or the errno.
int DeviceBehind(int folderFd, const char *name, bool &isCharDevice, dev_t &device)
{
    struct statx st {};
    if (statx(folderFd, name, AT_STATX_DONT_SYNC, STATX_TYPE, &st) != 0)
        return errno;
    isCharDevice = S_ISCHR(st.stx_mode);
    device = makedev(st.stx_rdev_major, st.stx_rdev_minor);
    return 0;
}

// The kernel's encoding of tty_nr in /proc/<pid>/stat.
dev_t DecodeTtyNumber(unsigned long number)
{
    return makedev((number >> 8) & 0xfff, (number & 0xff) | ((number >> 12) & 0xfff00));
}

}  // namespace

bool MayNameDevice(std::string_view link, std::string_view askedTarget)
{
    return (link.starts_with("/dev/") && link.size() > 5) ||
           (!askedTarget.empty() && link == askedTarget);
}

ProcessLook::ProcessLook(int procFd, std::string_view askedTarget, bool folderSizeCountsDescriptors)
    : procFd_(procFd), askedTarget_(askedTarget), sizeCounts_(folderSizeCountsDescriptors)
{
}

bool ProcessLook::Look(pid_t pid, std::vector<Holding> &found)
{
    char name[16];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
    char fdPath[32];
    std::snprintf(fdPath, sizeof fdPath, "%s/fd", name);

    std::vector<dev_t> devices;
    switch (ReadTable(fdPath, devices)) {
    case Table::Read:
        break;
    case Table::Gone:
    case Table::Hidden:
        return true;
    case Table::Failed:
        return false;
    }
    // A thread table we may not read hides only itself: what the main table
    // showed still counts.
    bool failed = false;
    if (HasOtherThreads(name, failed) && ReadThreadTables(name, pid, devices) == Table::Failed)
        return false;
    if (failed)
        return false;
    if (std::find(devices.begin(), devices.end(), ControllingTerminalDevice) != devices.end()) {
        dev_t terminal = 0;
        if (!ControllingTerminal(name, terminal))
            return false;
        if (terminal != 0)
            devices.push_back(terminal);
    }
    std::sort(devices.begin(), devices.end());
    devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
    for (dev_t device : devices)
        found.push_back({device, pid});
    return true;
}

// What a failed look at a table means.
ProcessLook::Table ProcessLook::Failure(int error)
{
    return Gone(error) ? Table::Gone : Hidden(error) ? Table::Hidden : Table::Failed;
}

// Judges every descriptor in one fd folder; the character devices go to `devices`.
ProcessLook::Table ProcessLook::ReadTable(const char *path, std::vector<dev_t> &devices)
{
    if (sizeCounts_) {
        // Most processes of a quiet machine are kernel threads, with no
        // descriptors at all: one stat instead of open, read and close.
        struct stat st;
        if (fstatat(procFd_, path, &st, 0) != 0)
            return Failure(errno);
        if (st.st_size == 0)
            return Table::Read;
    }
    Fd fds(openat(procFd_, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fds.Valid())
        return Failure(errno);
    int error = 0;
    const int readError = ForEachEntry(fds.Get(), [&](const char *name) {
        if (error != 0)
            return;
        char target[PATH_MAX];
        const ssize_t length = readlinkat(fds.Get(), name, target, sizeof target);
        if (length < 0 || static_cast<std::size_t>(length) == sizeof target) {
            // Closed meanwhile: nothing. A path too long to read: unjudged, so no answer.
            error = length < 0 && Gone(errno) ? 0 : (length < 0 ? errno : ENAMETOOLONG);
            return;
        }
        if (!MayNameDevice(std::string_view(target, static_cast<std::size_t>(length)), askedTarget_))
            return;
        bool isCharDevice = false;
        dev_t device = 0;
        const int statError = DeviceBehind(fds.Get(), name, isCharDevice, device);
        if (statError != 0)
            error = Gone(statError) ? 0 : statError;
        else if (isCharDevice)
            devices.push_back(device);
    });
    if (error != 0)
        return Failure(error);
    if (readError != 0)
        return Failure(readError);
    return Table::Read;
}

// /proc/<pid>/task has two links more than the process has threads.
bool ProcessLook::HasOtherThreads(const char *pid, bool &failed)
{
    char taskPath[32];
    std::snprintf(taskPath, sizeof taskPath, "%s/task", pid);
    struct stat st;
    if (fstatat(procFd_, taskPath, &st, 0) != 0) {
        failed = !Gone(errno) && !Hidden(errno);
        return false;
    }
    return st.st_nlink > 3;
}

// The tables of threads that called unshare(CLONE_FILES), or that outlived
// their leader: kcmp tells which threads share the leader's table. Where
// kcmp is refused, every thread's table is read.
ProcessLook::Table ProcessLook::ReadThreadTables(const char *pid, pid_t number, std::vector<dev_t> &devices)
{
    char taskPath[32];
    std::snprintf(taskPath, sizeof taskPath, "%s/task", pid);
    Fd tasks(openat(procFd_, taskPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!tasks.Valid())
        return Failure(errno);
    Table result = Table::Read;
    const int readError = ForEachEntry(tasks.Get(), [&](const char *tid) {
        if (result != Table::Read || !IsNumber(tid) || std::strcmp(tid, pid) == 0)
            return;
        const pid_t thread = static_cast<pid_t>(std::atol(tid));
        const long same = syscall(SYS_kcmp, number, thread, KCMP_FILES, 0, 0);
        if (same == 0 || (same < 0 && errno == ESRCH))
            return;
        char fdPath[300];
        std::snprintf(fdPath, sizeof fdPath, "%s/task/%s/fd", pid, tid);
        const Table table = ReadTable(fdPath, devices);
        if (table == Table::Hidden || table == Table::Failed)
            result = table;
    });
    if (readError != 0 && result == Table::Read)
        return Failure(readError);
    return result;
}

// The controlling terminal of a process (field 7 of /proc/<pid>/stat);
// 0 when it has none or is gone. False when the file could not be read.
bool ProcessLook::ControllingTerminal(const char *pid, dev_t &device)
{
    char statPath[32];
    std::snprintf(statPath, sizeof statPath, "%s/stat", pid);
    Fd file(openat(procFd_, statPath, O_RDONLY | O_CLOEXEC));
    if (!file.Valid())
        return Gone(errno) || Hidden(errno);
    char text[1024];
    ssize_t length;
    do {
        length = read(file.Get(), text, sizeof text - 1);
    } while (length < 0 && errno == EINTR);
    if (length < 0)
        return Gone(errno);
    text[length] = 0;
    // The command name in parentheses may hold blanks and parentheses itself.
    const char *end = std::strrchr(text, ')');
    if (!end)
        return false;
    char state = 0;
    int parent = 0, group = 0, session = 0;
    unsigned long terminal = 0;
    if (std::sscanf(end + 1, " %c %d %d %d %lu", &state, &parent, &group, &session, &terminal) != 5)
        return false;
    device = terminal == 0 ? 0 : DecodeTtyNumber(terminal);
    return true;
}

}  // namespace kernel32
