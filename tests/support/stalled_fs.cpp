/*
 * Runs small FUSE file systems in forked child processes so that tests can make file-system
 * requests wait on a server that is stopped or slow. FuseServer makes a temporary folder and forks
 * a child that builds and mounts the file system, reports through a pipe whether that worked, then
 * serves it. Its destructor wakes, terminates and reaps the child and detaches the mount.
 * StallingFolder and SlowPrefix each own one FuseServer and pause it with signals; SlowPrefix's
 * handlers count requests in an atomic kept in shared anonymous memory. StalledFsHolder instead
 * serves its node from inside a HolderChild, in a private mount namespace with its own /dev.
 */
#include "stalled_fs.h"

// Selects the libfuse 3 API and must come before fuse.h; the handler signatures below (getattr
// with a fuse_file_info, readdir with flags, init with a fuse_config) follow it.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

namespace {


// All three timeouts at zero make the kernel ask the server for every lookup and every attribute,
// including names that do not exist, so a stopped server blocks whoever touches the mount.
void *Init(fuse_conn_info *, fuse_config *config)
{
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    return nullptr;
}

// Only two paths exist, the root directory and "/node", a character device; anything else gives
// ENOENT. The memset leaves every field not set here (size, times, owner) at zero.
int GetAttr(const char *path, struct stat *st, fuse_file_info *)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, "/node") == 0) {
        st->st_mode = S_IFCHR | 0666;
        st->st_nlink = 1;
        // Opened on a mount with the dev option, the node reaches the device with this number
        // rather than the FUSE server; only the lookup and attributes go through the server.
        st->st_rdev = makedev(1, 3);
        return 0;
    }
    return -ENOENT;
}

// Only the root can be listed. The offset is ignored and every entry is filled with offset 0, so
// the whole listing comes in one call; the null stat leaves attributes to GetAttr.
int ReadDir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "node", nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

// The file system of one folder holding "node", its server not yet running.
fuse *NewFileSystem(const char *options)
{
    static fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    // The strings are copied into writable buffers because fuse_args takes non-const char
    // pointers; argc is 3 and the trailing nullptr ends argv.
    std::string option = options;
    char name[] = "portlotse-stalled-fs", dashO[] = "-o";
    char *argv[] = {name, dashO, option.data(), nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, argv);
    return fuse_new(&args, &operations, sizeof operations, nullptr);
}

// In the holder process: gives a descriptor on the file system's node, or -1.
int ServeAndOpen(fuse *&filesystem)
{
    // unshare gives the holder its own mount namespace, and making "/" recursively private keeps
    // the tmpfs and the FUSE mount from reaching the host. The tmpfs hides the host's /dev, so
    // /dev/fuse has to be made by mknod before fuse_mount can open it. A failing step returns -1
    // without undoing the earlier ones; they go with the namespace.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("portlotse-dev", "/dev", "tmpfs", 0, "mode=755") != 0 ||
        mknod("/dev/fuse", S_IFCHR | 0600, makedev(10, 229)) != 0 || mkdir("/dev/ttyFUSE", 0755) != 0)
        return -1;
    // "dev" lets the node be opened as a device, and allow_other lets processes of other users
    // reach the mount.
    filesystem = NewFileSystem("dev,allow_other");
    if (!filesystem || fuse_mount(filesystem, "/dev/ttyFUSE") != 0)
        return -1;
    // The loop runs on a detached thread so that this thread can go on to open the node: that open
    // needs the server to answer the lookup and getattr, and without a running loop nothing would
    // answer it.
    std::thread([filesystem] { fuse_loop(filesystem); }).detach();
    return open("/dev/ttyFUSE/node", O_RDWR | O_NOCTTY | O_NONBLOCK);
}

// What the slow prefix serves; set in its server process only.
std::chrono::milliseconds slowDelay{0};
std::vector<std::string> slowTargets;
// Set in the server child before fuse_new, so every handler sees it; its memory is the MAP_SHARED
// page SlowPrefix maps before the fork.
std::atomic<unsigned> *slowRequests = nullptr;  // shared with the test process

// Each request is counted, then answered after the delay.
void AnswerSlowly()
{
    // Counted before the delay, so Requests() shows a request as soon as it arrives, while it is
    // still being delayed.
    slowRequests->fetch_add(1);
    std::this_thread::sleep_for(slowDelay);
}

// The link target of "/dosdevices/com<n>", or nothing.
const std::string *SlowLink(const char *path)
{
    // sscanf returns 1 only when the number matched and nothing follows it; a trailing character
    // fills `rest` and gives 2. With two targets, "/dosdevices/com2" gives &slowTargets[1], while
    // "/dosdevices/com2x", "com0" and "com3" give nullptr.
    unsigned number = 0;
    char rest = 0;
    if (std::sscanf(path, "/dosdevices/com%u%c", &number, &rest) != 1 || number == 0 ||
        number > slowTargets.size())
        return nullptr;
    return &slowTargets[number - 1];
}

// Every call waits the delay first, even for the root. A link's st_size is its target's length,
// the size readers use for their readlink buffer.
int SlowGetAttr(const char *path, struct stat *st, fuse_file_info *)
{
    AnswerSlowly();
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0 || std::strcmp(path, "/dosdevices") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (const std::string *link = SlowLink(path)) {
        st->st_mode = S_IFLNK | 0777;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(link->size());
        return 0;
    }
    return -ENOENT;
}

// Unlike readlink(2), a FUSE readlink writes a NUL-terminated target into `size` bytes and returns
// 0; snprintf writes the terminator and shortens a target longer than size - 1.
int SlowReadLink(const char *path, char *buffer, size_t size)
{
    AnswerSlowly();
    const std::string *link = SlowLink(path);
    if (!link)
        return -ENOENT;
    std::snprintf(buffer, size, "%s", link->c_str());
    return 0;
}

// "." and ".." are filled before the path is checked; an ENOENT return discards them. The com
// entries are numbered from 1, to match SlowLink.
int SlowReadDir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags)
{
    AnswerSlowly();
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    if (std::strcmp(path, "/") == 0) {
        fill(buffer, "dosdevices", nullptr, 0, fuse_fill_dir_flags{});
    } else if (std::strcmp(path, "/dosdevices") == 0) {
        for (std::size_t n = 1; n <= slowTargets.size(); ++n)
            fill(buffer, ("com" + std::to_string(n)).c_str(), nullptr, 0, fuse_fill_dir_flags{});
    } else {
        return -ENOENT;
    }
    return 0;
}

}  // namespace

// A fresh folder under /tmp mounted as a FUSE file system that a child
// serves: `make` builds the file system in the child, `multiThreaded` says how
// it is run. Woken, ended and unmounted with this object; dies with the test.
class FuseServer {
public:
    // mkdtemp replaces the XXXXXX in place; if it fails, path_ stays empty and pid_ stays -1, and
    // the destructor does nothing.
    FuseServer(const char *name, const std::function<fuse *()> &make, bool multiThreaded)
    {
        std::string pattern = std::string("/tmp/portlotse-") + name + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        path_ = pattern;
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The kernel sends SIGKILL to the child when the test process dies, so a crashed test
            // leaves no server running.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(ready[0]);
            // make runs in the child, so any globals it sets (slowDelay and the others) exist only
            // in the server's copy of memory.
            fuse *filesystem = make();
            const char up = filesystem && fuse_mount(filesystem, pattern.c_str()) == 0;
            // The child writes its one byte whether or not mounting worked, so the parent's read
            // is answered; on failure the child then exits.
            if (write(ready[1], &up, 1) != 1 || !up)
                _exit(1);
            close(ready[1]);
            // The multi-threaded loop lets several requests wait out their delay at the same time;
            // the single-threaded one answers them one after another.
            multiThreaded ? fuse_loop_mt(filesystem, 0) : fuse_loop(filesystem);
            _exit(0);
        }
        // The parent closes its write end so that, if the child dies before writing, the read
        // returns 0 instead of blocking.
        close(ready[1]);
        char up = 0;
        // A failed fork, a missing byte or a zero byte leaves mounted_ false; a child that was
        // forked is still ended and reaped by the destructor.
        mounted_ = pid_ > 0 && read(ready[0], &up, 1) == 1 && up;
        close(ready[0]);
    }
    ~FuseServer()
    {
        if (pid_ > 0) {
            // SIGCONT comes first so that a server stopped by Stall or Stop can run again and act
            // on SIGTERM; waitpid is retried on EINTR until the child is reaped.
            kill(pid_, SIGCONT);
            kill(pid_, SIGTERM);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (!path_.empty()) {
            // MNT_DETACH unmounts at once even while the mount is busy or a caller still waits in
            // it; the emptied folder is then removed.
            umount2(path_.c_str(), MNT_DETACH);
            rmdir(path_.c_str());
        }
    }
    FuseServer(const FuseServer &) = delete;
    FuseServer &operator=(const FuseServer &) = delete;

    const std::filesystem::path &Path() const { return path_; }
    bool Mounted() const { return mounted_; }
    pid_t Pid() const { return pid_; }

private:
    std::filesystem::path path_;
    pid_t pid_ = -1;
    bool mounted_ = false;
};

// The counter lives in an anonymous MAP_SHARED mapping made before FuseServer forks, so the server
// child and the test process share it; placement new builds the atomic there. If mmap fails,
// requests_ and server_ stay null, Mounted() is false and Requests() returns 0.
SlowPrefix::SlowPrefix(std::chrono::milliseconds delay, const std::vector<std::string> &targets)
{
    void *shared = mmap(nullptr, sizeof(std::atomic<unsigned>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return;
    requests_ = new (shared) std::atomic<unsigned>(0);
    server_ = std::make_unique<FuseServer>(
        "slow",
        [&] {
            slowDelay = delay;
            slowRequests = requests_;
            slowTargets = targets;
            static fuse_operations operations{};
            operations.init = Init;
            operations.getattr = SlowGetAttr;
            operations.readlink = SlowReadLink;
            operations.readdir = SlowReadDir;
            char name[] = "portlotse-slow-prefix", dashO[] = "-o", option[] = "allow_other";
            char *argv[] = {name, dashO, option, nullptr};
            fuse_args args = FUSE_ARGS_INIT(3, argv);
            return fuse_new(&args, &operations, sizeof operations, nullptr);
        },
        true);
}

SlowPrefix::~SlowPrefix() = default;

bool SlowPrefix::Mounted() const { return server_ && server_->Mounted(); }

const std::filesystem::path &SlowPrefix::Path() const { return server_->Path(); }

unsigned SlowPrefix::Requests() const { return requests_ ? requests_->load() : 0; }

// Unlike the Stall methods, Stop sends SIGSTOP without waiting for the server to be stopped.
void SlowPrefix::Stop() { kill(server_->Pid(), SIGSTOP); }

void SlowPrefix::Resume() { kill(server_->Pid(), SIGCONT); }

// The lambda runs in the HolderChild process. The port is opened before ServeAndOpen, that is
// before unshare and the private /dev, so `path` is looked up in the host's namespace and /dev.
StalledFsHolder::StalledFsHolder(const std::string &path, bool nodeInRing)
    : child_([&](int report, int release) {
          fuse *filesystem = nullptr;
          const bool port = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK) >= 0;
          const int node = ServeAndOpen(filesystem);
          bool holding = port && node >= 0;
          // The plain descriptor is closed and the node reopened by name through the ring, so the
          // ring's registered file is the only thing holding it.
          if (holding && nodeInRing) {
              close(node);
              holding = HoldInRing("/dev/ttyFUSE/node", RingHold::Registered) >= 0;
          }
          // Report tells the test whether both holds succeeded; AwaitRelease then blocks until the
          // test lets the child go.
          HolderChild::Report(report, holding);
          HolderChild::AwaitRelease(release);
          _exit(0);  // the mount goes with the namespace's last process
      })
{
}

// The process is woken first so that, if stopped, it can act on however HolderChild's destructor
// ends it; child_ is destroyed after this body.
StalledFsHolder::~StalledFsHolder() { Resume(); }

// Single-threaded and without the dev option; the root lists only "node", from GetAttr and
// ReadDir.
StallingFolder::StallingFolder()
    : server_(std::make_unique<FuseServer>("stalling", [] { return NewFileSystem("allow_other"); }, false))
{
}

StallingFolder::~StallingFolder() = default;

bool StallingFolder::Mounted() const { return server_->Mounted(); }

const std::filesystem::path &StallingFolder::Path() const { return server_->Path(); }

// waitpid with WUNTRACED returns once the child has stopped, so when Stall returns the server
// answers nothing more; it is retried on EINTR.
void StallingFolder::Stall()
{
    kill(server_->Pid(), SIGSTOP);
    int status = 0;
    while (waitpid(server_->Pid(), &status, WUNTRACED) < 0 && errno == EINTR) {
    }
}

void StallingFolder::Resume() { kill(server_->Pid(), SIGCONT); }

// The holder process is its own FUSE server, so stopping it makes every lookup on
// /dev/ttyFUSE/node wait.
void StalledFsHolder::Stall()
{
    kill(child_.Pid(), SIGSTOP);
    // Stopped once waitpid says so; the file system answers nothing from then on.
    int status = 0;
    while (waitpid(child_.Pid(), &status, WUNTRACED) < 0 && errno == EINTR) {
    }
}

// SIGCONT to a running process changes nothing, so Resume may be called without a Stall, as the
// destructor does.
void StalledFsHolder::Resume() { kill(child_.Pid(), SIGCONT); }

}  // namespace testsupport
