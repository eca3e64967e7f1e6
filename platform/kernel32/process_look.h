// One look at one process in /proc: the character devices it holds open.
#pragma once

#include "lookups.h"

#include <sys/types.h>

#include <functional>
#include <string_view>
#include <vector>

namespace kernel32 {

struct Holding {
    dev_t device;
    dev_t instance;  // the file system the holder's file lies on; 0 when not known
    pid_t pid;
};

// Whether descriptors on `device` are told apart by how they were opened
// (an O_PATH descriptor opens nothing and holds nothing): that costs a read
// of the descriptor's fdinfo, so it is asked only for devices that may be ports.
using MayBePort = std::function<bool(dev_t device)>;

// Whether a descriptor link read from /proc/<pid>/fd is worth judging by its
// device number: anything under /dev/ (containers map devices under names of
// their own), or exactly `askedTarget`. Nothing else is ever stat'ed, so a
// descriptor on a stalled network file system cannot make a look hang.
bool MayNameDevice(std::string_view link, std::string_view askedTarget);

// Looks at processes through an open /proc folder. Not shared between threads:
// each worker of a scan has its own.
class ProcessLook {
public:
    ProcessLook(int procFd, std::string_view askedTarget, bool folderSizeCountsDescriptors,
                MayBePort mayBePort, Lookups lookups);

    // Adds every character device that process `pid` holds to `found`: through
    // its own descriptor table, the tables of threads that have one of their
    // own, the files its io_uring rings hold, and /dev/tty for its controlling
    // terminal. A process that is gone
    // or that we may not look into adds nothing; false when the look failed
    // for any other reason (no descriptor or memory left, ...), since then
    // nobody can say whether it holds a port.
    bool Look(pid_t pid, std::vector<Holding> &found);
    // Whether a look so far met a process it may not look into (another
    // user's, or one marked non-dumpable): what it holds stayed unseen. Root
    // may look into every user's; a process even root may not look into
    // (another user namespace's, a security module's) is not another user's.
    bool OthersUnseen() const { return othersUnseen_; }

private:
    enum class Table { Read, Gone, Hidden, Failed };

    static Table Failure(int error);
    Table ReadTable(const char *pid, const char *path, std::vector<Holding> &held);
    int JudgeDescriptor(int fds, const char *name, const char *fdinfo, std::vector<Holding> &held);
    int ReadRing(const char *pid, const char *fdinfo, std::vector<Holding> &held);
    Table ReadThreadTables(const char *pid, pid_t number, std::vector<Holding> &held);
    bool HasOtherThreads(const char *pid, bool &failed);
    bool ControllingTerminal(const char *pid, dev_t &device);

    int procFd_;
    std::string_view askedTarget_;
    bool sizeCounts_;
    MayBePort mayBePort_;
    Lookups lookups_;
    bool root_;
    bool othersUnseen_ = false;
};

// The files an io_uring ring holds, from the text of its fdinfo: the name of
// each slot of its `UserFiles:` list that holds a file, unescaped (a path;
// before Linux 6.14 only the last name). False when the text has no such list
// (the kernel leaves it out while the ring is busy: from 6.16 the whole list,
// before that its slots).
bool ParseRingFiles(std::string_view fdinfo, std::vector<std::string> &files);

// Where a ring's file may lie: its path, or for a last name alone the asked
// port of that name, the pseudo-terminal of that number or the device of
// that name in /dev. Each is judged by the device it leads to.
std::vector<std::string> RingFileCandidates(std::string_view name, std::string_view askedTarget);

// The open flags of a descriptor, from the `flags:` line (octal) of its
// fdinfo; false when it has no such line.
bool ReadFlags(std::string_view fdinfo, unsigned &flags);

}  // namespace kernel32
