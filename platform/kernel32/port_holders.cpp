#include "port_holders.h"

#include "proc_folders.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

namespace kernel32 {

namespace {

// Each worker takes this many PIDs at a time, so that one process with
// thousands of descriptors does not leave the other workers idle.
constexpr std::size_t PidsPerTake = 8;
// Fewer PIDs than this per worker are not worth a thread.
constexpr std::size_t PidsPerWorker = 16;

// Since Linux 6.2 the size of /proc/<pid>/fd is the number of descriptors
// open; earlier kernels give 0, and this process always has some open.
bool FolderSizeCountsDescriptors(int procFd)
{
    struct stat st;
    return fstatat(procFd, "self/fd", &st, 0) == 0 && st.st_size > 0;
}

}  // namespace

unsigned ScanWorkers()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
}

namespace {

// The PIDs in /proc but `self`; false when the listing failed midway.
bool ListProcesses(int procFd, pid_t self, std::vector<pid_t> &pids)
{
    const int listError = ForEachEntry(procFd, [&](const char *name) {
        if (IsNumber(name))
            pids.push_back(static_cast<pid_t>(std::atol(name)));
    });
    std::erase(pids, self);
    return listError == 0;
}

// Looks at every process of `pids`, split over the cores: each worker takes
// the next few PIDs until none are left. One share for each worker.
std::vector<WorkerShare> LookAtAll(const std::vector<pid_t> &pids, const std::function<ProcessLook()> &newLook)
{
    const std::size_t workers = std::clamp<std::size_t>(pids.size() / PidsPerWorker, 1, ScanWorkers());
    std::vector<WorkerShare> shares(workers);
    std::atomic<std::size_t> next{0};
    auto work = [&](WorkerShare &share) noexcept {
        try {
            ProcessLook look = newLook();
            for (;;) {
                const std::size_t first = next.fetch_add(PidsPerTake);
                if (first >= pids.size())
                    break;
                const std::size_t last = std::min(first + PidsPerTake, pids.size());
                for (std::size_t i = first; i < last; ++i)
                    share.complete &= look.Look(pids[i], share.found);
            }
            share.othersUnseen = look.OthersUnseen();
        } catch (...) {
            share.error = std::current_exception();
        }
    };
    std::vector<std::jthread> threads;
    for (std::size_t w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(work, std::ref(shares[w]));
        } catch (const std::system_error &) {
            break;  // no thread to be had: the others take its share
        }
    }
    work(shares[0]);
    return shares;
}

}  // namespace

HolderIndex HolderIndex::Scan(pid_t self, const std::string &askedTarget, const MayBePort &mayBePort,
                              const Lookups &lookups)
{
    Fd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc.Valid())
        throw std::system_error(errno, std::generic_category(), "cannot read /proc");
    HolderIndex index;
    index.askedTarget_ = askedTarget;
    std::vector<pid_t> pids;
    index.complete_ = ListProcesses(proc.Get(), self, pids);
    const bool sizeCounts = FolderSizeCountsDescriptors(proc.Get());
    const std::vector<WorkerShare> shares = LookAtAll(pids, [&] {
        return ProcessLook(proc.Get(), index.askedTarget_, sizeCounts, mayBePort, lookups);
    });
    for (const WorkerShare &share : shares)
        index.Merge(share);
    return index;
}

void HolderIndex::Merge(const WorkerShare &share)
{
    if (share.error)
        std::rethrow_exception(share.error);
    complete_ &= share.complete;
    othersUnseen_ |= share.othersUnseen;
    for (const Holding &holding : share.found)
        holders_[holding.device].push_back({holding.pid, holding.instance});
}

bool HolderIndex::Covers(std::string_view target) const { return MayNameDevice(target, askedTarget_); }

std::vector<pid_t> HolderIndex::Holders(dev_t device, dev_t instance) const
{
    std::vector<pid_t> pids;
    if (auto found = holders_.find(device); found != holders_.end())
        for (const Holder &holder : found->second)
            if (instance == 0 || holder.instance == 0 || holder.instance == instance)
                pids.push_back(holder.pid);
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

RecentHolders::RecentHolders(Now now, Scanner scan) : now_(std::move(now)), scan_(std::move(scan)) {}

bool RecentHolders::InSweep(Clock::time_point now) const
{
    return index_ && now - lastCallEnded_ < Gap && now - scanEnded_ < Lifetime;
}

void RecentHolders::CallStarted()
{
    if (index_ && !InSweep(now_()))
        index_.reset();
}

const HolderIndex &RecentHolders::BeforeOpen(pid_t self, const std::string &target, dev_t device)
{
    const bool reuse = InSweep(now_()) && scannedBy_ == self && index_->Covers(target) &&
                       std::find(answered_.begin(), answered_.end(), device) == answered_.end();
    const HolderIndex &index = reuse ? *index_ : Scan(self, target);
    answered_.push_back(device);
    return index;
}

const HolderIndex &RecentHolders::Fresh(pid_t self, const std::string &target, dev_t device)
{
    const HolderIndex &index = Scan(self, target);
    answered_.push_back(device);
    return index;
}

const HolderIndex &RecentHolders::Scan(pid_t self, const std::string &target)
{
    index_ = scan_(self, target);
    ++scans_;
    answered_.clear();
    scannedBy_ = self;
    // The index is as old as its end: a scan slower than the lifetime must
    // still serve the next port of the sweep.
    scanEnded_ = now_();
    return *index_;
}

}  // namespace kernel32
