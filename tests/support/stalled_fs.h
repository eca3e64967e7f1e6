// A holder whose descriptor lies on a file system that can be made to stall.
#pragma once

#include "pseudo_terminal.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class FuseServer;

// Another process that holds the port at `path` open, and a descriptor on a
// device node of a FUSE file system it serves itself at /dev/ttyFUSE (in a
// mount namespace and under a /dev of its own): /dev/ttyFUSE/node, a copy of
// /dev/null (a pseudo-terminal opens only through its own devpts node). The
// node's attributes are never cached, so that whoever asks the file system
// about it waits for the server. Stall() stops the process (server and
// holder), Resume() lets it go on; it ends when destroyed. With `nodeInRing`
// the node is held only as a registered file of an io_uring ring, whose
// listing names it: a scan must look it up by name.
class StalledFsHolder {
public:
    explicit StalledFsHolder(const std::string &path, bool nodeInRing = false);
    ~StalledFsHolder();
    StalledFsHolder(const StalledFsHolder &) = delete;
    StalledFsHolder &operator=(const StalledFsHolder &) = delete;

    // Whether the file system came up and the holder's open succeeded.
    bool Holding() const { return child_.Holding(); }
    pid_t Pid() const { return child_.Pid(); }
    void Stall();
    void Resume();

private:
    HolderChild child_;
};

// An empty folder on a FUSE file system that a child process serves, seen by
// every process of the machine; whoever looks a name up in it asks the
// server, every time. Stall() stops the server (SIGSTOP): from then on such a
// lookup waits, until Resume(). However the test ends, the server is woken (SIGCONT) and
// ended and the folder unmounted; it dies with the test, too.
class StallingFolder {
public:
    StallingFolder();
    ~StallingFolder();
    StallingFolder(const StallingFolder &) = delete;
    StallingFolder &operator=(const StallingFolder &) = delete;

    // Whether the file system came up (it needs root and /dev/fuse).
    bool Mounted() const;
    const std::filesystem::path &Path() const;
    void Stall();
    void Resume();

private:
    std::unique_ptr<FuseServer> server_;
};

// A Wine prefix on a FUSE file system that a child process serves, seen by
// every process of the machine: its dosdevices folder holds com<n> links to
// `targets` (COM1 first). Every request is answered, each only after
// `delay`, several at once; nothing is cached, so every lookup asks. Stop()
// and Resume() pause the server as a whole; Requests() counts the requests
// it was sent so far. Unmounted and ended however the test ends.
class SlowPrefix {
public:
    SlowPrefix(std::chrono::milliseconds delay, const std::vector<std::string> &targets);
    ~SlowPrefix();
    SlowPrefix(const SlowPrefix &) = delete;
    SlowPrefix &operator=(const SlowPrefix &) = delete;

    bool Mounted() const;
    const std::filesystem::path &Path() const;
    unsigned Requests() const;
    void Stop();
    void Resume();

private:
    std::unique_ptr<FuseServer> server_;
    std::atomic<unsigned> *requests_ = nullptr;  // in memory shared with the server
};

}  // namespace testsupport
