// Lookups by name that a stalled file system could keep waiting forever (a
// FUSE server that stopped, a network share gone). A lookup whose every
// mount on the way always answers (the kernel's own file systems, local
// disks) runs on the caller's thread and costs nothing more; the others are
// handed to one long-lived worker thread, waited for until their deadline
// and abandoned when they do not answer, so that neither a sweep nor the
// program's end waits on them. The worker is replaced only when it hangs.
#pragma once

#include "mount_table.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kernel32 {

// Why a lookup gave no answer.
enum class Unanswered {
    NoAnswer,  // it did not answer in time, or failed
    NoThread,  // no thread could be started to wait for it
};

// The answer of a lookup, or why there is none.
template <class Result>
class Answer {
public:
    Answer(Result result) : result_(std::move(result)) {}
    Answer(Unanswered why) : why_(why) {}

    explicit operator bool() const { return result_.has_value(); }
    Result &operator*() { return *result_; }
    const Result &operator*() const { return *result_; }
    Result *operator->() { return &*result_; }
    const Result *operator->() const { return &*result_; }
    Unanswered Why() const { return why_; }

private:
    std::optional<Result> result_;
    Unanswered why_ = Unanswered::NoAnswer;
};

class Lookups {
public:
    // How long a lookup may wait without any answer from a file system
    // before it counts as stalled: long enough for any file system that
    // answers, short enough that eight ports that each stall still end a
    // sweep in 2 s. Counted only in time the program itself ran and its
    // lookup waited: a lookup that gets answers (a slow file system, each of
    // whose requests is answered), a program stopped or slowed (Ctrl+Z, a
    // debugger, ptrace, a paused machine) and a wait for a processor do not count.
    static constexpr std::chrono::milliseconds Deadline{200};
    // However often a file system answers, no lookup waits longer, counted
    // the same way.
    static constexpr std::chrono::milliseconds Limit{2000};

    Lookups();

    // Runs `lookup` and gives its answer, or why there is none. `touches`
    // are the paths it looks up: when every mount on the way to each always
    // answers, it runs right here; else on the worker. `key` names what is
    // looked up: while an earlier lookup of it still hangs, no answer at once.
    // `lookup` must own what it uses, since it may outlive the caller; an
    // answer that comes too late is dropped (a descriptor in it is closed).
    template <class Result>
    Answer<Result> Ask(const std::string &key, const std::vector<std::string> &touches,
                       std::function<Result()> lookup) const;
    // The same for a lookup that may touch anything: always on the worker.
    template <class Result>
    Answer<Result> Ask(const std::string &key, std::function<Result()> lookup) const;

private:
    struct State;

    std::shared_ptr<State> Here() const;
    bool Local(const std::vector<std::string> &touches) const;
    // Runs `job` on the worker and waits for it, as Ask says.
    std::optional<Unanswered> Hand(const std::string &key, std::function<void()> job) const;

    mutable std::shared_ptr<State> state_;
};

template <class Result>
Answer<Result> Lookups::Ask(const std::string &key, const std::vector<std::string> &touches,
                            std::function<Result()> lookup) const
{
    if (Local(touches)) {
        try {
            return lookup();
        } catch (...) {
            return Unanswered::NoAnswer;
        }
    }
    return Ask(key, std::move(lookup));
}

template <class Result>
Answer<Result> Lookups::Ask(const std::string &key, std::function<Result()> lookup) const
{
    // Shared with the worker, which may fill it after we gave up.
    auto answer = std::make_shared<std::optional<Result>>();
    const std::optional<Unanswered> why =
        Hand(key, [answer, lookup = std::move(lookup)] { answer->emplace(lookup()); });
    if (why)
        return *why;
    if (!*answer)
        return Unanswered::NoAnswer;
    return std::move(**answer);
}

}  // namespace kernel32
