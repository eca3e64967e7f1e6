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

// A thread that runs handed lookups, one after the other.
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
    std::vector<std::shared_ptr<Worker>> workers;  // those taking calls; none until needed
    std::set<std::string> hanging;                 // the keys of calls abandoned and not yet returned
    pid_t owner = 0;
    MountTable mounts;

    bool StartWorker(const std::shared_ptr<State> &self);
    // Starts workers until each queued call has one free, within MostWorkers;
    // false when there is none at all.
    bool Staff(const std::shared_ptr<State> &self);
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
        workers.push_back(std::move(fresh));
    return started;
}

bool Lookups::State::Staff(const std::shared_ptr<State> &self)
{
    auto free = static_cast<std::size_t>(
        std::count_if(workers.begin(), workers.end(), [](const auto &worker) { return !worker->call; }));
    while (free < queue.size() && workers.size() < MostWorkers && StartWorker(self))
        ++free;
    return !workers.empty();
}

// A worker that hangs is left to its call; the queue goes to the others.
void Lookups::State::Retire(const std::shared_ptr<Worker> &hung, const std::shared_ptr<State> &self)
{
    hung->retired = true;
    if (hung->call) {
        hung->call->abandoned = true;
        hanging.insert(hung->call->key);
    }
    std::erase(workers, hung);
    Staff(self);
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

std::vector<std::optional<Unanswered>> Lookups::Hand(std::vector<Job> jobs) const
{
    const std::shared_ptr<State> state = Here();
    std::unique_lock lock(state->mutex);
    std::vector<std::optional<Unanswered>> why(jobs.size());
    std::vector<std::shared_ptr<Call>> calls(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (state->hanging.contains(jobs[i].first)) {
            why[i] = Unanswered::NoAnswer;
            continue;
        }
        calls[i] = std::make_shared<Call>(Call{std::move(jobs[i].first), std::move(jobs[i].second)});
        state->queue.push_back(calls[i]);
    }
    // Those of our calls that no worker took yet go without an answer.
    const auto withdraw = [&](Unanswered reason) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] && !calls[i]->done && !calls[i]->abandoned &&
                std::erase(state->queue, calls[i]) > 0) {
                why[i] = reason;
                calls[i].reset();
            }
    };
    if (!state->Staff(state)) {
        withdraw(Unanswered::NoThread);
        return why;
    }
    state->work.notify_all();

    // Time counts, for each call, only while the worker that has it waits in
    // the kernel without a sign of life and this thread runs on time: a
    // worker that runs or waits for a processor, or whose run time grew
    // since the last look (a file system answered), is not stalled; a
    // wake-up later than asked means the program itself did not run
    // (stopped, traced, suspended, on a busy machine), and the time missed
    // is not counted. Calls asked together look at one file system, which
    // may answer them one after the other: an answer to any of them is a
    // sign of life for all. A call still queued waits for a worker that
    // other callers watch the same way.
    struct Watch {
        std::shared_ptr<Worker> worker;
        unsigned long long lastRan = 0;
        Clock::duration stalled{}, waited{};
        bool alive = false, waiting = false;  // at the last look
    };
    std::vector<Watch> watches(calls.size());
    const auto open = [](const std::shared_ptr<Call> &call) { return call && !call->done && !call->abandoned; };
    const auto anyOpen = [&] { return std::any_of(calls.begin(), calls.end(), open); };
    const auto doneCount = [&] {
        return std::count_if(calls.begin(), calls.end(), [](const auto &call) { return call && call->done; });
    };
    auto answeredSoFar = doneCount();
    auto last = Clock::now();
    while (anyOpen()) {
        state->answered.wait_for(lock, Step);
        if (!anyOpen())
            break;
        const auto now = Clock::now();
        const Clock::duration step = std::min<Clock::duration>(now - last, Step + Late);
        last = now;
        if (!state->Staff(state)) {
            withdraw(Unanswered::NoThread);
            continue;
        }
        const auto answeredNow = doneCount();
        bool anyAlive = answeredNow != answeredSoFar;
        answeredSoFar = answeredNow;
        std::vector<std::size_t> watched;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (!open(calls[i]))
                continue;
            const auto running = std::find_if(state->workers.begin(), state->workers.end(),
                                              [&](const auto &worker) { return worker->call == calls[i]; });
            if (running == state->workers.end())
                continue;  // still queued
            const std::shared_ptr<Worker> worker = *running;
            if (worker->thread == 0)
                continue;
            Watch &watch = watches[i];
            const ThreadLook look = LookAt(worker->thread);
            if (worker != watch.worker || !look.read) {
                watch = Watch{worker, look.ran};
                continue;
            }
            watch.alive = !look.waiting || look.ran != watch.lastRan;
            watch.waiting = look.waiting;
            watch.lastRan = look.ran;
            anyAlive = anyAlive || watch.alive;
            watched.push_back(i);
        }
        for (std::size_t i : watched) {
            Watch &watch = watches[i];
            watch.stalled = watch.alive || anyAlive ? Clock::duration{} : watch.stalled + step;
            if (watch.waiting)
                watch.waited += step;
            if (watch.stalled >= Deadline || watch.waited >= Limit)
                state->Retire(watch.worker, state);
        }
    }
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] && (calls[i]->abandoned || !calls[i]->done || calls[i]->failed))
            why[i] = Unanswered::NoAnswer;
    return why;
}

}  // namespace kernel32
