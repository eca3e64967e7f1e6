// The COM links of a Wine prefix on a file system that may answer slowly
// (FUSE, a network share), looked up once per sweep: the prefix's dosdevices
// folder once, then the links com1..com8 side by side, each opened once
// (O_PATH). A port's claim takes its own link's descriptor and works on the
// file that descriptor found, as with one it looked up itself.
#pragma once

#include "com_names.h"
#include "lookups.h"
#include "proc_folders.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kernel32 {

// What looking up one COM link found.
struct LinkLook {
    Fd fd;              // the file it leads to (O_PATH), when it could be opened
    int error = 0;      // why it could not
    int nameError = 0;  // then: lstat of the link itself, 0 when the name is there
    std::string end;    // then: where its chain of links ends
};

class PrefixLinks {
public:
    using Clock = std::chrono::steady_clock;
    // Calls belong to one sweep as they do for the looks at /proc: each less
    // than Gap after the previous one, within Lifetime of the look.
    static constexpr std::chrono::milliseconds Gap{50};
    static constexpr std::chrono::milliseconds Lifetime{1000};
    // The ports a sweep asks about: COM1..COM8.
    static constexpr unsigned SweptPorts = 8;

    explicit PrefixLinks(const Lookups &lookups) : lookups_(lookups) {}

    // Where COM<number> of `prefix` leads, from this sweep's look at the
    // prefix: made now when this call begins a sweep or asks about a port
    // the sweep already asked about.
    ComTarget Resolve(unsigned number, const std::filesystem::path &prefix, const std::filesystem::path &devices,
                      const std::filesystem::path &charDevices);
    // The look at the link `path` that this sweep made, handed out once;
    // nothing when there is none.
    std::optional<Answer<LinkLook>> Take(const std::filesystem::path &path);
    // Marks the end of a call of the sweep.
    void CallEnded() { lastCallEnded_ = Clock::now(); }

private:
    enum class Folder { Present, Absent, Unsearchable, NoAnswer };
    struct Sweep {
        std::filesystem::path prefix;
        Folder folder = Folder::NoAnswer;
        std::map<std::filesystem::path, Answer<LinkLook>> links;  // those not yet taken
        std::set<unsigned> asked;
        Clock::time_point looked;
    };

    bool InSweep(Clock::time_point now) const;
    void Look(const std::filesystem::path &prefix);

    const Lookups &lookups_;
    std::optional<Sweep> sweep_;
    Clock::time_point lastCallEnded_{};
};

}  // namespace kernel32
