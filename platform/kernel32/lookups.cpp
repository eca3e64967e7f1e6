#include "lookups.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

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
