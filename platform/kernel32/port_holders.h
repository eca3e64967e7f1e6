// Who else has a terminal device open, found the way fuser finds it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kernel32 {

// One pass over /proc: every process but `self` that has a descriptor on a
// terminal device, indexed by device number. Only links into /dev are
// followed, so a descriptor on a stalled network file system cannot make the
// scan hang, and only links that can name a terminal (/dev/tty*, /dev/pts/*,
// or the real path of the device asked about) are stat'ed; the device number
// decides. Processes of other users are visible only to root.
class HolderIndex {
public:
    // Throws std::system_error when /proc cannot be read at all.
    static HolderIndex Scan(pid_t self, const std::string &askedTarget);

    // Whether the scan looked at descriptors whose link reads `target`.
    bool Covers(std::string_view target) const;
    bool Held(dev_t device) const;
    const std::vector<pid_t> *Holders(dev_t device) const;

private:
    std::string askedTarget_;
    std::unordered_map<dev_t, std::vector<pid_t>> holders_;
};

// Whether a link read from /proc/<pid>/fd can name a terminal device worth a
// stat: /dev/tty*, /dev/pts/*, or exactly `askedTarget`.
bool MayNameTerminal(std::string_view link, std::string_view askedTarget);

// The index of the latest scan, kept for the calls of one burst: CreateFileA
// calls that each start less than `Gap` after the previous one ended, within
// `Lifetime` of the scan. A sweep of COM1..COM8 is one burst; two sweeps of a
// user are two. The look before opening may use it, once for each device: a
// device asked about again (a second probe of the same port) gets a new
// scan, so that a holder that has gone since is not believed. The look after
// claiming always scans afresh and keeps the result for the next call.
class RecentHolders {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Gap{50};
    static constexpr std::chrono::milliseconds Lifetime{1000};

    // Whether someone else holds `device` (at `target`), for the look before
    // opening: from the kept index when it is of this burst, covers `target`
    // and has not yet answered for `device`, else from a new scan (then kept).
    bool HeldBeforeOpen(pid_t self, const std::string &target, dev_t device, Clock::time_point now);
    // Whether someone else holds `device`, from a new scan that is then kept.
    bool HeldNow(pid_t self, const std::string &target, dev_t device, Clock::time_point now);
    // Marks the end of a CreateFileA call.
    void CallEnded(Clock::time_point now) { lastCallEnded_ = now; }

    // Whether a call starting at `now` belongs to the burst of the kept index.
    bool InBurst(Clock::time_point now) const;

private:
    const HolderIndex &Scan(pid_t self, const std::string &target, Clock::time_point now);

    std::optional<HolderIndex> index_;
    std::vector<dev_t> answered_;
    pid_t scannedBy_ = -1;  // a forked child must not take its parent's view
    Clock::time_point scannedAt_{};
    Clock::time_point lastCallEnded_{};
};

}  // namespace kernel32
