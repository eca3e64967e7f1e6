// Pseudo-terminals standing in for serial ports, and a throwaway Wine prefix
// whose dosdevices links point at them. Tests never touch a real device.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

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
// two thousand other descriptors.
enum class HoldMode { PlainOpen, Flock, Exclusive, StandIn, Crowded };

// Another process that opens `path` and keeps it open until destroyed.
class HolderProcess {
public:
    HolderProcess(const std::string &path, HoldMode mode);
    ~HolderProcess();
    HolderProcess(const HolderProcess &) = delete;
    HolderProcess &operator=(const HolderProcess &) = delete;

    // Whether the holder's own open succeeded.
    bool Holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool holding_ = false;
};

// In a child process: a plain open(O_RDWR | O_NOCTTY) of `path`, as user
// `nobody` when running as root. Returns 0 on success, else the errno.
int OpenInChild(const std::string &path);

// In a child process: CreateFileA of "COM<number>"; true when it gave a handle.
bool CreateFileInChild(int number);

// How many descriptors of this process point at `path`.
int DescriptorsOn(const std::string &path);
int OpenDescriptorCount();

}  // namespace testsupport
