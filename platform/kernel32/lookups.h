// Lookups by name that a stalled file system could keep waiting forever (a
// FUSE server that stopped, a network share gone): each runs on a thread of
// its own, is waited for until its deadline and abandoned when it does not
// answer, so that neither a sweep nor the program's end waits on it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace kernel32 {

class Lookups {
public:
    // Long enough for any file system that answers, even on a busy machine;
    // short enough that eight ports that each stall still end a sweep in 2 s.
    // Counted in time the lookup had: a thread that waits for a processor
    // (a niced program on a busy machine) is not waiting for a file system.
    static constexpr std::chrono::milliseconds Deadline{200};
    // However little processor time it gets, no lookup is waited for longer.
    static constexpr std::chrono::milliseconds Limit{2000};

    Lookups();

    // A copy that shares this one's record of hanging lookups, made ready
    // here so that threads of this process may copy and use it at once.
    Lookups Shared() const;

    // Runs `lookup` and gives its answer, or nothing when it did not answer
    // within the deadline (or no thread was to be had). `key` names what is
    // looked up: while an earlier lookup of it still hangs, nothing at once.
    // `lookup` must own what it uses, since it may outlive the caller; an
    // answer that comes too late is dropped (a descriptor in it is closed).
    template <class Result>
    std::optional<Result> Ask(const std::string &key, std::function<Result()> lookup) const;

private:
    // The keys whose lookups hang. A forked child starts with none: its
    // parent's threads did not come along.
    struct Hanging {
        std::mutex mutex;
        std::set<std::string> keys;
        pid_t owner = 0;
    };
    template <class Result>
    struct Call {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<Result> result;
        bool done = false;
        std::atomic<pid_t> thread{0};  // its thread, once it runs
    };

    std::shared_ptr<Hanging> HangingHere() const;
    // How long the lookup on `thread` (0: not yet running) has had since it
    // was started `elapsed` ago, not counting its waits for a processor;
    // nothing while it waits for one right now.
    static std::optional<std::chrono::nanoseconds> TimeHad(pid_t thread, std::chrono::nanoseconds elapsed);
    // Starts `body` on a detached thread that no signal is delivered to.
    static bool Start(std::function<void()> body);

    mutable std::shared_ptr<Hanging> hanging_;
};

template <class Result>
std::optional<Result> Lookups::Ask(const std::string &key, std::function<Result()> lookup) const
{
    const std::shared_ptr<Hanging> hanging = HangingHere();
    {
        std::lock_guard lock(hanging->mutex);
        if (hanging->keys.contains(key))
            return std::nullopt;
    }
    auto call = std::make_shared<Call<Result>>();
    const auto start = std::chrono::steady_clock::now();
    const bool started = Start([call, hanging, key, lookup = std::move(lookup)] {
        call->thread = gettid();
        std::optional<Result> result;
        try {
            result.emplace(lookup());
        } catch (...) {
            // No answer, as if it had hung.
        }
        {
            std::lock_guard lock(call->mutex);
            call->result = std::move(result);
            call->done = true;
        }
        call->answered.notify_one();
        std::lock_guard lock(hanging->mutex);
        hanging->keys.erase(key);
    });
    if (!started)
        return std::nullopt;
    std::unique_lock lock(call->mutex);
    auto until = start + Deadline;
    while (!call->answered.wait_until(lock, until, [&] { return call->done; })) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start >= Limit)
            break;
        const auto had = TimeHad(call->thread, now - start);
        if (had && *had >= Deadline)
            break;
        // Waiting for a processor: look again soon.
        constexpr std::chrono::milliseconds Soon{20};
        until = now + (had ? std::max<std::chrono::nanoseconds>(Deadline - *had, Soon) : Soon);
    }
    if (call->done)
        return std::move(call->result);
    std::lock_guard hangingLock(hanging->mutex);
    // Answered meanwhile: the thread has already let go of the key.
    if (!call->done)
        hanging->keys.insert(key);
    return std::nullopt;
}

}  // namespace kernel32
