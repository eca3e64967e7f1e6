// Lookups by name that a stalled file system could keep waiting forever (a
// FUSE server that stopped, a network share gone): each runs on a thread of
// its own, is waited for until its deadline and abandoned when it does not
// answer, so that neither a sweep nor the program's end waits on it.
#pragma once

#include <sys/types.h>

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
    static constexpr std::chrono::milliseconds Deadline{200};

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
    };

    std::shared_ptr<Hanging> HangingHere() const;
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
    const bool started = Start([call, hanging, key, lookup = std::move(lookup)] {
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
    if (call->answered.wait_for(lock, Deadline, [&] { return call->done; }))
        return std::move(call->result);
    std::lock_guard hangingLock(hanging->mutex);
    // Answered meanwhile: the thread has already let go of the key.
    if (!call->done)
        hanging->keys.insert(key);
    return std::nullopt;
}

}  // namespace kernel32
