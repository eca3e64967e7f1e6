// One look at one process in /proc: the character devices it holds open.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace kernel32 {

struct Holding {
    dev_t device;
    pid_t pid;
};

// Whether a descriptor link read from /proc/<pid>/fd is worth judging by its
// device number: anything under /dev/ (containers map devices under names of
// their own), or exactly `askedTarget`. Nothing else is ever stat'ed, so a
// descriptor on a stalled network file system cannot make a look hang.
bool MayNameDevice(std::string_view link, std::string_view askedTarget);

// Looks at processes through an open /proc folder. Not shared between threads:
// each worker of a scan has its own.
class ProcessLook {
public:
    ProcessLook(int procFd, std::string_view askedTarget, bool folderSizeCountsDescriptors);

    // Adds every character device that process `pid` holds to `found`: through
    // its own descriptor table, the tables of threads that have one of their
    // own, and /dev/tty for its controlling terminal. A process that is gone
    // or that we may not look into adds nothing; false when the look failed
    // for any other reason (no descriptor or memory left, ...), since then
    // nobody can say whether it holds a port.
    bool Look(pid_t pid, std::vector<Holding> &found);

private:
    enum class Table { Read, Gone, Hidden, Failed };

    static Table Failure(int error);
    Table ReadTable(const char *path, std::vector<dev_t> &devices);
    Table ReadThreadTables(const char *pid, pid_t number, std::vector<dev_t> &devices);
    bool HasOtherThreads(const char *pid, bool &failed);
    bool ControllingTerminal(const char *pid, dev_t &device);

    int procFd_;
    std::string_view askedTarget_;
    bool sizeCounts_;
};

}  // namespace kernel32
