// Holders that /proc shows in odd ways: through an io_uring ring's file
// table, and through a devpts instance of their own.
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testsupport {

namespace {

// A ring with 4 entries; the kernel fills params with the offsets that OpenIntoSlot maps by.
int NewRing(io_uring_params &params) { return static_cast<int>(syscall(__NR_io_uring_setup, 4, &params)); }

int RingRegister(int ring, unsigned op, const void *arg, unsigned count)
{
    return static_cast<int>(syscall(__NR_io_uring_register, ring, op, arg, count));
}

// Submits one OPENAT of `path` into slot 0 and waits for its answer.
bool OpenIntoSlot(int ring, const io_uring_params &params, const std::string &path)
{
    // The submission ring reaches to the end of its index array and the completion ring to the end
    // of its entries, both at offsets the kernel wrote into params.
    const std::size_t sqSize = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    const std::size_t cqSize = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    auto *sq = static_cast<char *>(
        mmap(nullptr, sqSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQ_RING));
    auto *cq = static_cast<char *>(
        mmap(nullptr, cqSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_CQ_RING));
    auto *sqes = static_cast<io_uring_sqe *>(mmap(nullptr, params.sq_entries * sizeof(io_uring_sqe),
                                                  PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring,
                                                  IORING_OFF_SQES));
    if (sq == MAP_FAILED || cq == MAP_FAILED || sqes == MAP_FAILED)
        return false;
    // Only entry 0 is used, which is why the index array slot at the tail is set to 0.
    io_uring_sqe &sqe = sqes[0];
    std::memset(&sqe, 0, sizeof sqe);
    sqe.opcode = IORING_OP_OPENAT;
    sqe.fd = AT_FDCWD;
    sqe.addr = reinterpret_cast<std::uintptr_t>(path.c_str());
    sqe.open_flags = O_RDWR | O_NOCTTY | O_NONBLOCK;
    sqe.file_index = 1;  // slot 0
    auto *tail = reinterpret_cast<unsigned *>(sq + params.sq_off.tail);
    const unsigned mask = *reinterpret_cast<unsigned *>(sq + params.sq_off.ring_mask);
    reinterpret_cast<unsigned *>(sq + params.sq_off.array)[*tail & mask] = 0;
    // The release store publishes the filled entry before the kernel can see the new tail.
    __atomic_store_n(tail, *tail + 1, __ATOMIC_RELEASE);
    // Submits one entry and waits for one completion; any other count is a failure.
    if (syscall(__NR_io_uring_enter, ring, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0) != 1)
        return false;
    const unsigned head = *reinterpret_cast<unsigned *>(cq + params.cq_off.head);
    const unsigned cqMask = *reinterpret_cast<unsigned *>(cq + params.cq_off.ring_mask);
    // An open into a fixed file slot completes with 0 on success, not with a descriptor.
    return reinterpret_cast<io_uring_cqe *>(cq + params.cq_off.cqes)[head & cqMask].res == 0;
}

// A ring's queues, mapped.
struct MappedRing {
    // fd -1 marks a ring that could not be made; MakeRing returns a default MappedRing for that
    // case.
    int fd = -1;
    io_uring_params params{};
    char *sq = nullptr, *cq = nullptr;
    io_uring_sqe *sqes = nullptr;

    bool Map()
    {
        const std::size_t sqSize = params.sq_off.array + params.sq_entries * sizeof(unsigned);
        const std::size_t cqSize = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
        void *s = mmap(nullptr, sqSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQ_RING);
        void *c = mmap(nullptr, cqSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_CQ_RING);
        void *e = mmap(nullptr, params.sq_entries * sizeof(io_uring_sqe), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES);
        if (s == MAP_FAILED || c == MAP_FAILED || e == MAP_FAILED)
            return false;
        sq = static_cast<char *>(s);
        cq = static_cast<char *>(c);
        sqes = static_cast<io_uring_sqe *>(e);
        return true;
    }
    // Offsets are byte offsets from params into the mapped rings.
    unsigned *Sq(unsigned offset) const { return reinterpret_cast<unsigned *>(sq + offset); }
    unsigned *Cq(unsigned offset) const { return reinterpret_cast<unsigned *>(cq + offset); }

    // Queues no-ops while there is room in both queues; gives how many.
    unsigned QueueNops()
    {
        const unsigned mask = *Sq(params.sq_off.ring_mask);
        unsigned tail = *Sq(params.sq_off.tail);
        const unsigned head = __atomic_load_n(Sq(params.sq_off.head), __ATOMIC_ACQUIRE);
        // Entries submitted but not yet completed: the submission tail minus the completion tail.
        const unsigned inFlight = tail - __atomic_load_n(Cq(params.cq_off.tail), __ATOMIC_ACQUIRE);
        unsigned queued = 0;
        // Queuing stops when the submission ring is full or when work in flight would reach half
        // the completion ring, so completions cannot overflow before ReapAll. The 64-entry rings
        // of MakeRing get 128 completion entries by default, so at most 64 are in flight.
        while (tail - head < params.sq_entries && inFlight + queued < params.cq_entries / 2) {
            io_uring_sqe &sqe = sqes[tail & mask];
            std::memset(&sqe, 0, sizeof sqe);
            sqe.opcode = IORING_OP_NOP;
            // Index array entry i points at sqe i, one to one.
            Sq(params.sq_off.array)[tail & mask] = tail & mask;
            ++tail;
            ++queued;
        }
        __atomic_store_n(Sq(params.sq_off.tail), tail, __ATOMIC_RELEASE);
        return queued;
    }
    void ReapAll()
    {
        // Moves the head up to the tail, dropping every completion unread.
        __atomic_store_n(Cq(params.cq_off.head), __atomic_load_n(Cq(params.cq_off.tail), __ATOMIC_ACQUIRE),
                         __ATOMIC_RELEASE);
    }
};

// Keeps `ring` at work for as long as the process lives.
[[noreturn]] void KeepBusy(MappedRing ring, bool sqPoll)
{
    for (;;) {
        const unsigned queued = ring.QueueNops();
        if (!sqPoll) {
            // Without SQPOLL, the thread submits and waits for as many completions as it queued.
            syscall(__NR_io_uring_enter, ring.fd, queued, queued, IORING_ENTER_GETEVENTS, nullptr, 0);
        } else if (__atomic_load_n(ring.Sq(ring.params.sq_off.flags), __ATOMIC_ACQUIRE) & IORING_SQ_NEED_WAKEUP) {
            syscall(__NR_io_uring_enter, ring.fd, 0, 0, IORING_ENTER_SQ_WAKEUP, nullptr, 0);
        }
        ring.ReapAll();
    }
}

// A ring of `setup`'s kind with its registered file, or fd -1.
MappedRing MakeRing(const RingSetup &setup)
{
    MappedRing ring;
    if (setup.work == RingWork::SqPoll) {
        ring.params.flags = IORING_SETUP_SQPOLL;
        // The kernel poller sleeps after 1000 ms without work, and that sleep is what sets
        // NEED_WAKEUP.
        ring.params.sq_thread_idle = 1000;
    }
    ring.fd = static_cast<int>(syscall(__NR_io_uring_setup, 64, &ring.params));
    if (ring.fd < 0 || !ring.Map())
        return {};
    std::string file = setup.registered;
    // UnlinkedFile registers a fresh temporary file and unlinks it right away, so the ring holds a
    // file that is no longer in any folder.
    if (setup.work == RingWork::UnlinkedFile) {
        char name[] = "/dev/shm/portlotse-ring-XXXXXX";
        const int made = mkstemp(name);
        if (made < 0)
            return {};
        close(made);
        file = name;
    }
    if (!file.empty()) {
        const int fd = open(file.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool registered = fd >= 0 && RingRegister(ring.fd, IORING_REGISTER_FILES, &fd, 1) == 0;
        // The registered table keeps its own reference, so the plain descriptor can be closed at
        // once.
        if (fd >= 0)
            close(fd);
        if (setup.work == RingWork::UnlinkedFile)
            unlink(file.c_str());
        if (!registered)
            return {};
    }
    return ring;
}

}  // namespace

bool StartRings(const RingSetup &setup)
{
    // otherUser requires root. The group is dropped before the user, because after setuid the
    // process could no longer change its group.
    if (setup.otherUser && (geteuid() != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        return false;
    for (int i = 0; i < setup.rings; ++i) {
        MappedRing ring = MakeRing(setup);
        if (ring.fd < 0)
            return false;
        // UnlinkedFile rings get no thread; every other ring gets a detached thread that feeds it
        // no-ops until the process exits.
        if (setup.work != RingWork::UnlinkedFile)
            std::thread(KeepBusy, ring, setup.work == RingWork::SqPoll).detach();
    }
    return true;
}

RingProgram::RingProgram(const RingSetup &setup)
    : child_([&](int report, int release) {
          HolderChild::Report(report, StartRings(setup));
          HolderChild::AwaitRelease(release);
          _exit(0);
      })
{
}

int HoldInRing(const std::string &path, RingHold how)
{
    io_uring_params params{};
    // The ring's descriptor, which is returned on success, is what keeps the file held.
    const int ring = NewRing(params);
    if (ring < 0)
        return -1;
    if (how == RingHold::Registered) {
        // Registered: the file sits in the ring's table while its own descriptor is closed, so
        // only the ring holds it.
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool registered = fd >= 0 && RingRegister(ring, IORING_REGISTER_FILES, &fd, 1) == 0;
        if (fd >= 0)
            close(fd);
        return registered ? ring : -1;
    }
    // Otherwise a one-slot sparse table is registered, where -1 marks an empty slot, and the open
    // goes straight into that slot, so the file never gets a descriptor in the process.
    const int sparse = -1;
    if (RingRegister(ring, IORING_REGISTER_FILES, &sparse, 1) != 0 || !OpenIntoSlot(ring, params, path))
        return -1;
    return ring;
}

std::string DevptsTwin(const std::string &hostSlave)
{
    // Takes the number after the last slash, so "/dev/pts/5" gives 5.
    const unsigned index = static_cast<unsigned>(std::stoul(hostSlave.substr(hostSlave.rfind('/') + 1)));
    // A private mount namespace with its own /dev and a new devpts instance, so these mounts are
    // seen only by this process and its children.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("portlotse-dev", "/dev", "tmpfs", 0, "mode=755") != 0 || mkdir("/dev/pts", 0755) != 0 ||
        mount("devpts", "/dev/pts", "devpts", 0, "newinstance,ptmxmode=0666,mode=0620") != 0)
        return {};
    // An instance numbers its terminals from 0: masters up to the host's
    // number make a twin of the same number. They stay open with the process.
    for (unsigned n = 0; n <= index; ++n) {
        // Each master takes the next free number, and unlocking it makes its slave openable; for
        // index 2 the loop opens three masters, numbered 0, 1 and 2.
        const int master = open("/dev/pts/ptmx", O_RDWR | O_NOCTTY);
        unsigned number = 0;
        int unlock = 0;
        if (master < 0 || ioctl(master, TIOCGPTN, &number) != 0 || ioctl(master, TIOCSPTLCK, &unlock) != 0)
            return {};
        if (number == index)
            return "/dev/pts/" + std::to_string(index);
    }
    return {};
}

}  // namespace testsupport
