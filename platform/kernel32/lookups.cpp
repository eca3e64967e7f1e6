#include "lookups.h"

#include "proc_folders.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace kernel32 {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting caller looks at the worker, and how late it may wake
// before the time it missed counts as time the program did not run.
constexpr std::chrono::milliseconds Step{10};
constexpr std::chrono::milliseconds Late{5};

// What the kernel tells of a thread of this process.
struct ThreadLook {
    bool read = false;
    bool waiting = false;       // asleep in the kernel (S, D): for a file system, say
    unsigned long long ran = 0; // nanoseconds it ran on a processor so far
};

ThreadLook LookAt(pid_t thread)
{
    ThreadLook look;
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    char text[512];
    const auto read = [&text](const std::string &path) -> std::string_view {
        Fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.Valid())
            return {};
        ssize_t length;
        do {
            length = ::read(file.Get(), text, sizeof text - 1);
        } while (length < 0 && errno == EINTR);
        return length > 0 ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view();
    };
    const std::optional<StatFields> stat = ParseStat(read(task + "/stat"));
    if (!stat)
        return look;
    look.waiting = stat->state == 'S' || stat->state == 'D';
    const std::string schedstat(read(task + "/schedstat"));
    look.read = std::sscanf(schedstat.c_str(), "%llu", &look.ran) == 1;
    return look;
}

}  // namespace

// One lookup handed to the worker.
struct Call {
    std::string key;
    std::function<void()> job;
    bool done = false, failed = false, abandoned = false;
};

// The thread that runs the handed lookups, one after the other.
struct Worker {
    pid_t thread = 0;            // once it runs
    std::shared_ptr<Call> call;  // the one it runs now
    bool retired = false;        // it hung: it ends once its call returns
};

// What the lookups of one process share. A forked child starts with a state
// of its own: its parent's threads did not come along.
struct Lookups::State {
    std::mutex mutex;
    std::condition_variable work, answered;
    std::deque<std::shared_ptr<Call>> queue;
    std::shared_ptr<Worker> worker;  // the one taking calls; none until needed
    std::set<std::string> hanging;   // the keys of calls abandoned and not yet returned
    pid_t owner = 0;
    MountTable mounts;

    bool StartWorker(const std::shared_ptr<State> &self);
    void Retire(const std::shared_ptr<Worker> &worker, const std::shared_ptr<State> &self);
    void Serve(const std::shared_ptr<Worker> &me);
};

bool Lookups::State::StartWorker(const std::shared_ptr<State> &self)
{
    auto fresh = std::make_shared<Worker>();
    // The thread inherits a mask that blocks every signal: an end signal
    // goes to a thread that can act on it, never to one stuck in a lookup.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = true;
    try {
        std::thread([self, fresh] { self->Serve(fresh); }).detach();
    } catch (const std::system_error &) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (started)
        worker = std::move(fresh);
    return started;
}

// A worker that hangs is left to its call; the queue goes to a new one.
void Lookups::State::Retire(const std::shared_ptr<Worker> &hung, const std::shared_ptr<State> &self)
{
    hung->retired = true;
    if (hung->call) {
        hung->call->abandoned = true;
        hanging.insert(hung->call->key);
    }
    if (worker == hung)
        worker.reset();
    if (!queue.empty())
        StartWorker(self);
    answered.notify_all();
}

void Lookups::State::Serve(const std::shared_ptr<Worker> &me)
{
    std::unique_lock lock(mutex);
    me->thread = gettid();
    for (;;) {
        work.wait(lock, [&] { return me->retired || !queue.empty(); });
        if (me->retired)
            return;
        me->call = queue.front();
        queue.pop_front();
        answered.notify_all();  // its caller now watches this thread
        lock.unlock();
        bool failed = false;
        try {
            me->call->job();
        } catch (...) {
            failed = true;  // no answer, as if it had hung
        }
        lock.lock();
        me->call->done = true;
        me->call->failed = failed;
        if (me->call->abandoned)
            hanging.erase(me->call->key);
        me->call.reset();
        answered.notify_all();
    }
}

Lookups::Lookups() : state_(std::make_shared<State>()) { state_->owner = getpid(); }

std::shared_ptr<Lookups::State> Lookups::Here() const
{
    if (state_->owner != getpid()) {
        // The parent's state may have been locked by a thread that is not
        // here: left as it is, never touched again.
        new std::shared_ptr<State>(std::move(state_));
        state_ = std::make_shared<State>();
        state_->owner = getpid();
    }
    return state_;
}

bool Lookups::Local(const std::vector<std::string> &touches) const { return Here()->mounts.AllLocal(touches); }

std::optional<Unanswered> Lookups::Hand(const std::string &key, std::function<void()> job) const
{
    const std::shared_ptr<State> state = Here();
    std::unique_lock lock(state->mutex);
    if (state->hanging.contains(key))
        return Unanswered::NoAnswer;
    auto call = std::make_shared<Call>(Call{key, std::move(job)});
    if (!state->worker && !state->StartWorker(state))
        return Unanswered::NoThread;
    state->queue.push_back(call);
    state->work.notify_all();

    // Time counts only while the worker that has our call waits in the
    // kernel without a sign of life and this thread runs on time: a worker
    // that runs or waits for a processor, or whose run time grew since the
    // last look (a file system answered), is not stalled; a wake-up later
    // than asked means the program itself did not run (stopped, traced,
    // suspended, on a busy machine), and the time missed is not counted.
    std::shared_ptr<Worker> watched;
    unsigned long long lastRan = 0;
    Clock::duration stalled{}, waited{};
    auto last = Clock::now();
    while (!call->done && !call->abandoned) {
        state->answered.wait_for(lock, Step);
        if (call->done || call->abandoned)
            break;
        const auto now = Clock::now();
        const Clock::duration step = std::min<Clock::duration>(now - last, Step + Late);
        last = now;
        // The worker our call waits for: the one running it, or the one
        // whose current call keeps it in the queue.
        const std::shared_ptr<Worker> worker = state->worker;
        if (!worker) {
            if (!state->StartWorker(state)) {
                std::erase(state->queue, call);
                return Unanswered::NoThread;
            }
            continue;
        }
        if (worker->thread == 0)
            continue;
        const ThreadLook look = LookAt(worker->thread);
        if (worker != watched || !look.read) {
            watched = worker;
            lastRan = look.ran;
            stalled = {};
            continue;
        }
        const bool alive = !look.waiting || look.ran != lastRan;
        lastRan = look.ran;
        stalled = alive ? Clock::duration{} : stalled + step;
        if (look.waiting && worker->call == call)
            waited += step;
        if (stalled >= Deadline || waited >= Limit)
            state->Retire(worker, state);
    }
    if (call->abandoned || !call->done)
        return Unanswered::NoAnswer;
    if (call->failed)
        return Unanswered::NoAnswer;
    return std::nullopt;
}

}  // namespace kernel32
