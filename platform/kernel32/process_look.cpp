#include "process_look.h"

#include "lookups.h"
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
#include <chrono>
#include <string>
#include <thread>

namespace kernel32 {

namespace {

// What a file is: its type, device number and the file system it lies on.
struct FileKind {
    bool isCharDevice = false;
    dev_t device = 0, instance = 0;
};

FileKind KindOf(const struct statx &st)
{
    return {S_ISCHR(st.stx_mode), makedev(st.stx_rdev_major, st.stx_rdev_minor),
            makedev(st.stx_dev_major, st.stx_dev_minor)};
}

// The file a /proc descriptor link leads to, taken from what the kernel
// already knows (AT_STATX_DONT_SYNC): no file system is asked, so a stalled
// one cannot stall us. Gives 0, or the errno.
int FileBehind(int folderFd, const char *name, FileKind &kind)
{
    struct statx st {};
    if (statx(folderFd, name, AT_STATX_DONT_SYNC, STATX_TYPE, &st) != 0)
        return errno;
    kind = KindOf(st);
    return 0;
}

// The whole of a small /proc file; false with errno set when it cannot be read.
bool ReadText(int dirFd, const char *path, std::string &text)
{
    Fd file(openat(dirFd, path, O_RDONLY | O_CLOEXEC));
    if (!file.Valid())
        return false;
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t length = read(file.Get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(length));
    }
}

// The lines of `text`, one after the other.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (!visit(text.substr(0, end)) || end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// While a ring is busy (its lock taken) the kernel leaves the list of files
// out of its fdinfo. The list mostly comes back within a read or two, but a
// ring's program preempted while it holds the lock (a busy machine: 260 ms
// were seen with a load of 13 on 8 cores) keeps it from us for longer: reads
// are spaced ever wider, for up to RingPatience in all. A ring whose list
// never came is no answer.
constexpr std::chrono::microseconds RingFirstGap{100};
constexpr std::chrono::microseconds RingWidestGap{5000};
constexpr std::chrono::milliseconds RingPatience{1000};
constexpr std::chrono::milliseconds RingLate{5};

// What a registered file whose name was unlinked is called in a ring's list.
constexpr std::string_view DeletedSuffix = " (deleted)";

}  // namespace

bool MayNameDevice(std::string_view link, std::string_view askedTarget)
{
    return (link.starts_with("/dev/") && link.size() > 5) ||
           (!askedTarget.empty() && link == askedTarget);
}

bool ParseRingFiles(std::string_view fdinfo, std::vector<std::string> &files)
{
    bool found = false, inList = false;
    unsigned count = 0, slots = 0;
    ForEachLine(fdinfo, [&](std::string_view line) {
        if (!inList) {
            inList = found = line.starts_with("UserFiles:");
            if (found)
                count = static_cast<unsigned>(std::strtoul(std::string(line.substr(10)).c_str(), nullptr, 10));
            return true;
        }
        // "%5u: path" for each slot that holds a file; older kernels also
        // list empty slots, as "<none>".
        const std::size_t colon = line.find(": ");
        const std::string_view slot = line.substr(0, colon);
        const std::size_t digits = slot.find_first_not_of(' ');
        if (colon == std::string_view::npos || digits == std::string_view::npos ||
            slot.find_first_not_of("0123456789", digits) != std::string_view::npos)
            return false;  // the next section
        ++slots;
        const std::string_view name = line.substr(colon + 2);
        if (name != "<none>")
            files.push_back(Unescaped(name));
        return true;
    });
    // Older kernels write the count while the ring is busy, but no slot.
    return found && (count == 0 || slots > 0);
}

std::vector<std::string> RingFileCandidates(std::string_view name, std::string_view askedTarget)
{
    if (name.find('/') != std::string_view::npos)
        return {std::string(name)};
    std::vector<std::string> candidates;
    const std::size_t slash = askedTarget.rfind('/');
    if (slash != std::string_view::npos && askedTarget.substr(slash + 1) == name)
        candidates.emplace_back(askedTarget);
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos)
        candidates.push_back("/dev/pts/" + std::string(name));
    else if (!name.empty() && name != "." && name != "..")
        candidates.push_back("/dev/" + std::string(name));
    return candidates;
}

bool ReadFlags(std::string_view fdinfo, unsigned &flags)
{
    bool found = false;
    ForEachLine(fdinfo, [&](std::string_view line) {
        if (!line.starts_with("flags:"))
            return true;
        found = std::sscanf(std::string(line.substr(6)).c_str(), "%o", &flags) == 1;
        return false;
    });
    return found;
}

ProcessLook::ProcessLook(int procFd, std::string_view askedTarget, bool folderSizeCountsDescriptors,
                         MayBePort mayBePort, Lookups lookups)
    : procFd_(procFd), askedTarget_(askedTarget), sizeCounts_(folderSizeCountsDescriptors),
      mayBePort_(std::move(mayBePort)), lookups_(std::move(lookups)), root_(geteuid() == 0)
{
}

bool ProcessLook::Look(pid_t pid, std::vector<Holding> &found)
{
    char name[16];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
    char fdPath[32];
    std::snprintf(fdPath, sizeof fdPath, "%s/fd", name);

    std::vector<Holding> held;
    switch (ReadTable(name, fdPath, held)) {
    case Table::Read:
        break;
    case Table::Hidden:
        othersUnseen_ |= !root_;
        return true;
    case Table::Gone:
        return true;
    case Table::Failed:
        return false;
    }
    // A thread table we may not read hides only itself: what the main table
    // showed still counts.
    bool failed = false;
    if (HasOtherThreads(name, failed)) {
        const Table threads = ReadThreadTables(name, pid, held);
        if (threads == Table::Failed)
            return false;
        othersUnseen_ |= threads == Table::Hidden && !root_;
    }
    if (failed)
        return false;
    for (Holding &holding : held)
        holding.pid = pid;
    const bool holdsTty = std::any_of(held.begin(), held.end(), [](const Holding &holding) {
        return holding.device == ControllingTerminalDevice;
    });
    if (holdsTty) {
        dev_t terminal = 0;
        if (!ControllingTerminal(name, terminal))
            return false;
        // Its devpts instance is not told: it stands for every one.
        if (terminal != 0)
            held.push_back({terminal, 0, pid});
    }
    const auto order = [](const Holding &a, const Holding &b) {
        return a.device != b.device ? a.device < b.device : a.instance < b.instance;
    };
    const auto same = [](const Holding &a, const Holding &b) {
        return a.device == b.device && a.instance == b.instance;
    };
    std::sort(held.begin(), held.end(), order);
    held.erase(std::unique(held.begin(), held.end(), same), held.end());
    found.insert(found.end(), held.begin(), held.end());
    return true;
}

// What a failed look at a table means.
ProcessLook::Table ProcessLook::Failure(int error)
{
    return Gone(error) ? Table::Gone : Hidden(error) ? Table::Hidden : Table::Failed;
}

// Judges every descriptor in one fd folder of process `pid`; what it holds goes to `held`.
ProcessLook::Table ProcessLook::ReadTable(const char *pid, const char *path, std::vector<Holding> &held)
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
    const std::string fdinfo = std::string(path) + "info/";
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
        const std::string_view link(target, static_cast<std::size_t>(length));
        if (link == "anon_inode:[io_uring]")
            error = ReadRing(pid, (fdinfo + name).c_str(), held);
        else if (MayNameDevice(link, askedTarget_) || link == "/")
            // "/" is also what a file of a detached mount is called (a device
            // bound under /dev, then unmounted with umount -l): judged too.
            error = JudgeDescriptor(fds.Get(), name, (fdinfo + name).c_str(), held);
    });
    if (error != 0)
        return Failure(error);
    if (readError != 0)
        return Failure(readError);
    return Table::Read;
}

// One descriptor that may be on a device: a holder unless it was opened with O_PATH.
int ProcessLook::JudgeDescriptor(int fds, const char *name, const char *fdinfo, std::vector<Holding> &held)
{
    FileKind kind;
    if (const int error = FileBehind(fds, name, kind); error != 0)
        return Gone(error) ? 0 : error;
    if (!kind.isCharDevice)
        return 0;
    if (mayBePort_ && mayBePort_(kind.device)) {
        // Only a descriptor proven to be O_PATH is let off; one whose flags
        // cannot be read holds the device.
        std::string text;
        unsigned flags = 0;
        if (!ReadText(procFd_, fdinfo, text) && Gone(errno))
            return 0;
        if (ReadFlags(text, flags) && (flags & O_PATH))
            return 0;
    }
    held.push_back({kind.device, kind.instance, 0});
    return 0;
}

// A ring's registered files are held as a descriptor holds its file, but only
// its fdinfo names them: each is judged by the device its name leads to, in
// the holder's own mount namespace (/proc/<pid>/root), with a deadline.
int ProcessLook::ReadRing(const char *pid, const char *fdinfo, std::vector<Holding> &held)
{
    std::vector<std::string> files;
    bool listed = false;
    // Counted as the lookups count: a wait much longer than asked means we
    // did not run (stopped, a paused machine), and the time missed is not ours.
    std::chrono::steady_clock::duration waited{};
    for (auto gap = RingFirstGap;; gap = std::min(gap * 2, RingWidestGap)) {
        std::string text;
        if (!ReadText(procFd_, fdinfo, text))
            return Gone(errno) ? 0 : errno;
        files.clear();
        listed = ParseRingFiles(text, files);
        if (listed || waited >= RingPatience)
            break;
        const auto before = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(gap);
        waited += std::min<std::chrono::steady_clock::duration>(std::chrono::steady_clock::now() - before,
                                                                gap + RingLate);
    }
    if (!listed)
        return EAGAIN;
    struct Found {
        int error;
        FileKind kind;
    };
    for (const std::string &name : files)
        for (std::string file : RingFileCandidates(name, askedTarget_)) {
            if (!MayNameDevice(file, askedTarget_))
                continue;
            // Unlinked: only a file that its old name still leads to can be a
            // port of now (a device node made again under the same name). A
            // place guessed from a last name alone is no file of the ring's
            // where nothing is there.
            const bool deleted = file.ends_with(DeletedSuffix);
            if (deleted)
                file.resize(file.size() - DeletedSuffix.size());
            const bool guessed = name.find('/') == std::string::npos;
            const std::string inItsNamespace = "/proc/" + std::string(pid) + "/root" + file;
            const auto answer = lookups_.Ask<Found>(inItsNamespace, [inItsNamespace] {
                struct statx st {};
                if (statx(AT_FDCWD, inItsNamespace.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE, &st) != 0)
                    return Found{errno, {}};
                return Found{0, KindOf(st)};
            });
            if (!answer)
                return answer.Why() == Unanswered::NoThread ? EAGAIN : ETIMEDOUT;
            if ((deleted || guessed) && answer->error != 0)
                continue;
            if (answer->error != 0) {
                // Unless the holder is gone, a file it holds under a name that
                // leads nowhere now is a file nobody can judge.
                struct stat st;
                return fstatat(procFd_, pid, &st, 0) != 0 && Gone(errno) ? 0 : EIO;
            }
            if (answer->kind.isCharDevice)
                held.push_back({answer->kind.device, answer->kind.instance, 0});
        }
    return 0;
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
ProcessLook::Table ProcessLook::ReadThreadTables(const char *pid, pid_t number, std::vector<Holding> &held)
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
        const Table table = ReadTable(pid, fdPath, held);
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
    const std::optional<StatFields> fields = ParseStat(std::string_view(text, static_cast<std::size_t>(length)));
    if (!fields)
        return false;
    device = fields->terminal;
    return true;
}

}  // namespace kernel32
