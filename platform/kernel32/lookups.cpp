#include "lookups.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

namespace kernel32 {

Lookups::Lookups() : hanging_(std::make_shared<Hanging>()) { hanging_->owner = getpid(); }

std::shared_ptr<Lookups::Hanging> Lookups::HangingHere() const
{
    if (hanging_->owner != getpid()) {
        // The parent's set may have been locked by a thread that is not
        // here: left as it is, never touched again.
        new std::shared_ptr<Hanging>(std::move(hanging_));
        hanging_ = std::make_shared<Hanging>();
        hanging_->owner = getpid();
    }
    return hanging_;
}

Lookups Lookups::Shared() const
{
    HangingHere();
    return *this;
}

std::optional<std::chrono::nanoseconds> Lookups::TimeHad(pid_t thread, std::chrono::nanoseconds elapsed)
{
    if (thread == 0)
        return std::chrono::nanoseconds::zero();
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    // The state follows the name in parentheses, which may hold anything.
    std::ifstream stat(task + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return elapsed;  // no look at it: all the time counts
    if (line[close + 2] == 'R')
        return std::nullopt;
    // On the run queue for so long in all, up to its last run.
    std::ifstream schedstat(task + "/schedstat");
    unsigned long long ran = 0, queued = 0;
    if (!(schedstat >> ran >> queued))
        return elapsed;
    return elapsed - std::min<std::chrono::nanoseconds>(elapsed, std::chrono::nanoseconds(queued));
}

bool Lookups::Start(std::function<void()> body)
{
    // The thread inherits a mask that blocks every signal: an end signal
    // goes to a thread that can act on it, never to one stuck in a lookup.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = true;
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error &) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

}  // namespace kernel32
