// Pseudo-terminals standing in for serial ports, and a throwaway Wine prefix
// whose dosdevices links point at them. Tests never touch a real device.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    int Master() const { return master_; }
    const std::string &SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    std::string slavePath_;
};

class WinePrefix {
public:
    // Makes the prefix with an empty dosdevices folder and points WINEPREFIX at it.
    WinePrefix();
    ~WinePrefix();
    WinePrefix(const WinePrefix &) = delete;
    WinePrefix &operator=(const WinePrefix &) = delete;

    const std::filesystem::path &Root() const { return root_; }
    std::filesystem::path DosDevices() const { return root_ / "dosdevices"; }
    // dosdevices/com<number> -> target
    void Link(int number, const std::filesystem::path &target) const;
    void Unlink(int number) const;

private:
    std::filesystem::path root_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// How a holder process keeps the port open. Crowded: a plain open behind
// `crowd` other descriptors. Orphaned: a plain open by a second thread, after
// the main thread has exited. OwnTableThread: a plain open by a thread that
// has a descriptor table of its own (unshare(CLONE_FILES)). ControllingTerminal:
// the port is its controlling terminal, held only through /dev/tty.
// BoundElsewhere: opened through a path `at` under a /dev of its own (a
// tmpfs, in a mount namespace of its own, as container tools make), where the
// port is bind-mounted: a pseudo-terminal opens only through its own devpts
// node, so the bind mount stands for the node a container tool makes for a
// serial device. RingRegistered, RingSlot: only an io_uring ring holds it
// (HoldInRing). PathOnly: an O_PATH descriptor, which opens nothing.
// DevptsTwin: the twin of the port in a devpts instance of its own
// (DevptsTwin), not the port itself. BoundDetached: opened as BoundElsewhere
// at `at`, then the bind mount detached (umount -l): its descriptor's link
// reads "/". A holder that sets
// the exclusive flag clears it when it lets go, as a well-behaved program does.
enum class HoldMode {
    PlainOpen,
    Flock,
    Exclusive,
    StandIn,
    Crowded,
    Orphaned,
    OwnTableThread,
    ControllingTerminal,
    BoundElsewhere,
    RingRegistered,
    RingSlot,
    PathOnly,
    DevptsTwin,
    BoundDetached,
};

// The plumbing of a holder process: forks a child that runs `hold` with the
// end of a pipe on which it reports and the end on which it is released. The
// child calls Report (whether it holds what it should), then AwaitRelease,
// which returns once this object is destroyed; its descriptors from 3 on are
// closed before `hold` runs, but for those two.
class HolderChild {
public:
    explicit HolderChild(const std::function<void(int report, int release)> &hold);
    ~HolderChild();
    HolderChild(const HolderChild &) = delete;
    HolderChild &operator=(const HolderChild &) = delete;

    bool Holding() const { return holding_; }
    pid_t Pid() const { return pid_; }
    static void Report(int report, bool holding);
    static void AwaitRelease(int release);

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool holding_ = false;
};

// Another process that opens `path` and keeps it open until destroyed.
class HolderProcess {
public:
    HolderProcess(const std::string &path, HoldMode mode, int crowd = 2000);
    // BoundElsewhere: the port at `path` opened as `at`.
    HolderProcess(const std::string &path, HoldMode mode, const std::string &at);

    // Whether the holder's own open succeeded.
    bool Holding() const { return child_->Holding(); }
    pid_t Pid() const { return child_->Pid(); }

private:
    void Start(const std::string &path, HoldMode mode, int crowd, const std::string &at);

    std::unique_ptr<HolderChild> child_;
};

// How a process holds a file in an io_uring ring: registered as a fixed file
// (its plain descriptor closed), or opened straight into a slot.
enum class RingHold { Registered, OpenedIntoSlot };
// Holds `path` in a new ring of this process and gives the ring's
// descriptor, or -1.
int HoldInRing(const std::string &path, RingHold how);

// What a program that does I/O through io_uring keeps doing. BusyNops: it
// submits and reaps no-op requests without pause, so that the kernel leaves
// the file list out of the ring's fdinfo now and then. SqPoll: the same
// through a ring whose queue a kernel thread polls. UnlinkedFile: idle, with
// a registered file of /dev/shm that was unlinked since.
enum class RingWork { BusyNops, SqPoll, UnlinkedFile };

struct RingSetup {
    RingWork work = RingWork::BusyNops;
    int rings = 1;            // each busy on a thread of its own
    std::string registered;   // a file each ring also holds registered (a port), if any
    bool otherUser = false;   // run as user nobody (needs root)
};

// Another process running `setup` until destroyed.
class RingProgram {
public:
    explicit RingProgram(const RingSetup &setup);

    // Whether its rings came up and are at work.
    bool Running() const { return child_.Holding(); }
    pid_t Pid() const { return child_.Pid(); }

private:
    HolderChild child_;
};

// Makes the rings of `setup` in this process and keeps them at work on
// threads of their own; false when they could not be made.
bool StartRings(const RingSetup &setup);

// In a child process: puts it into a mount namespace of its own whose /dev
// has a devpts instance of its own, as a container has, and makes there the
// twin of pseudo-terminal `hostSlave`: the same number, the same device
// number, another terminal. Gives the twin's path, or "" when this needs
// what the machine does not allow.
std::string DevptsTwin(const std::string &hostSlave);

// A path under /dev/ of exactly `length` bytes, in folders of legal length.
std::string DevicePathOfLength(std::size_t length);

// Runs `body` in a forked child and gives its exit status (255: killed).
int RunInChild(const std::function<int()> &body);
// The same, but a child still running after `limit` is killed: then -1.
int RunInChildWithin(const std::function<int()> &body, std::chrono::milliseconds limit);

// In a freshly forked child: closes every descriptor from 3 on but these two.
void CloseAllBut(int one, int other);

// In a child process: a plain open(O_RDWR | O_NOCTTY) of `path`, as user
// `nobody` when running as root. Returns 0 on success, else the errno.
int OpenInChild(const std::string &path);

// In a child process: CreateFileA of "COM<number>"; true when it gave a handle.
bool CreateFileInChild(int number);

// Sets the exclusive flag on the terminal at `path` from a child process that
// then exits without clearing it: a holder nobody can see. True on success.
bool LeaveExclusiveFlag(const std::string &path);
// Whether the terminal at `path` has its exclusive flag set (asked as root,
// else judged by a plain open failing with EBUSY).
bool ExclusiveFlagIsSet(const std::string &path);
void ClearExclusiveFlag(const std::string &path);

// Watches files for being opened, by anyone (inotify).
class OpenWatch {
public:
    OpenWatch();
    ~OpenWatch();
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    void Add(const std::string &path);
    // The number of opens seen since the last call.
    int Opens();

private:
    int fd_ = -1;
};

// A folder of device nodes the test lays out: copies (same device numbers)
// of system devices, so that opens of them are seen only through this
// folder (CopyNode needs root and is false otherwise), and links to
// pseudo-terminals standing in for serial devices.
class DeviceFolder {
public:
    DeviceFolder();
    ~DeviceFolder();
    DeviceFolder(const DeviceFolder &) = delete;
    DeviceFolder &operator=(const DeviceFolder &) = delete;

    const std::filesystem::path &Root() const { return root_; }
    // A character node `name` with the device number of `original`.
    bool CopyNode(const std::string &name, const std::string &original);
    // An empty regular file: enough where only existence counts.
    void Touch(const std::string &name);
    // A link `name` to a pseudo-terminal the folder keeps open: a serial
    // device that needs no root.
    std::filesystem::path Terminal(const std::string &name);

private:
    std::filesystem::path root_;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals_;
};

// How many descriptors of this process point at `path`.
int DescriptorsOn(const std::string &path);
int OpenDescriptorCount();

}  // namespace testsupport
