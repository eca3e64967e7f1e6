// Who else has a terminal device open, found the way fuser finds it.
#pragma once

#include "process_look.h"

#include <sys/types.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kernel32 {

// What one worker of a scan found.
struct WorkerShare {
    std::vector<Holding> found;
    bool complete = true;
    bool othersUnseen = false;
    std::exception_ptr error;
};

// One pass over /proc: every process but `self` that has a descriptor on a
// character device, indexed by device number. Descriptors are judged as
// MayNameDevice says, by the device number the kernel already knows, so no
// file system is asked (but for the files an io_uring ring names, looked up
// with a deadline); O_PATH descriptors on devices `mayBePort` names hold
// nothing; processes of other users are visible only to root.
// The walk is split over the cores this process may run on, each worker
// taking the next few PIDs, and merged into one index.
class HolderIndex {
public:
    HolderIndex() = default;

    // Throws std::system_error when /proc cannot be read at all. `lookups`
    // keeps what hangs from one scan to the next: a name that stalled is
    // given up at once, not abandoned again by every scan.
    static HolderIndex Scan(pid_t self, const std::string &askedTarget, const MayBePort &mayBePort = {},
                            const Lookups &lookups = Lookups());

    // Whether the scan looked at descriptors whose link reads `target`.
    bool Covers(std::string_view target) const;
    // False when some process could not be looked at for a reason other than
    // being gone or another user's: then no device can be called free.
    bool Complete() const { return complete_; }
    // Whether some process could not be looked into (another user's, or one
    // marked non-dumpable): a device it holds stays unseen.
    bool OthersUnseen() const { return othersUnseen_; }
    // The processes holding `device`; empty when none was seen. With an
    // `instance` (a pseudo-terminal's devpts), only holders of a file on that
    // file system or on one not known: another instance's pts/N is another terminal.
    std::vector<pid_t> Holders(dev_t device, dev_t instance = 0) const;

private:
    struct Holder {
        pid_t pid;
        dev_t instance;
    };
    void Merge(const WorkerShare &share);

    std::string askedTarget_;
    bool complete_ = true;
    bool othersUnseen_ = false;
    std::unordered_map<dev_t, std::vector<Holder>> holders_;
};

// How many workers a scan uses: the cores this process may run on.
unsigned ScanWorkers();

// The index of the latest scan, kept for the calls of one sweep of COM1..COM8.
// A sweep is told apart by its pace: CreateFileA calls that each start less
// than `Gap` after the previous one ended, within `Lifetime` of the end of the
// scan; a user's next click comes later and is a sweep of its own. The look before opening may use it, once for
// each device: a device asked about again (a second probe of the same port)
// gets a new scan, so that a holder that has gone since is not believed. The
// look after claiming always scans afresh and keeps the result for the next
// call. Exactly one scan per look that needs one.
class RecentHolders {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using Scanner = std::function<HolderIndex(pid_t self, const std::string &askedTarget)>;
    static constexpr std::chrono::milliseconds Gap{50};
    static constexpr std::chrono::milliseconds Lifetime{1000};

    RecentHolders(Now now, Scanner scan);

    // The look before opening `device` (at `target`): the kept index when it
    // is of this sweep, covers `target` and has not yet answered for
    // `device`, else a new scan (then kept).
    const HolderIndex &BeforeOpen(pid_t self, const std::string &target, dev_t device);
    // The look after claiming: a new scan, then kept.
    const HolderIndex &Fresh(pid_t self, const std::string &target, dev_t device);
    // Marks the start of a CreateFileA call: one after the gap begins a new
    // sweep, also when it makes no look itself (a missing port).
    void CallStarted();
    // Marks the end of a CreateFileA call.
    void CallEnded() { lastCallEnded_ = now_(); }

    // How many scans were made so far.
    unsigned Scans() const { return scans_; }

private:
    bool InSweep(Clock::time_point now) const;
    const HolderIndex &Scan(pid_t self, const std::string &target);

    Now now_;
    Scanner scan_;
    std::optional<HolderIndex> index_;
    std::vector<dev_t> answered_;
    pid_t scannedBy_ = -1;  // a forked child must not take its parent's view
    Clock::time_point scanEnded_{};
    Clock::time_point lastCallEnded_{};
    unsigned scans_ = 0;
};

}  // namespace kernel32
