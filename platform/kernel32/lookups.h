// Lookups by name that a stalled file system could keep waiting forever (a
// FUSE server that stopped, a network share gone). A lookup whose every
// mount on the way always answers (the kernel's own file systems, local
// disks) runs on the caller's thread and costs nothing more; the others are
// handed to long-lived worker threads, waited for until their deadline and
// abandoned when they do not answer, so that neither a sweep nor the
// program's end waits on them. One worker serves lookups asked one at a
// time; lookups asked together get one each, up to eight, so that a slow
// file system costs the slowest of them, not their sum. A worker is
// replaced only when it hangs.
#pragma once

#include "mount_table.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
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
    // The same for a lookup that may touch anything: always on a worker.
    template <class Result>
    Answer<Result> Ask(const std::string &key, std::function<Result()> lookup) const;
    // Lookups that may touch anything (keys and lookups as Ask's), run side
    // by side, each waited for as Ask waits for one; their answers in order.
    template <class Result>
    std::vector<Answer<Result>> AskEach(std::vector<std::pair<std::string, std::function<Result()>>> lookups) const;

    // Whether looking up each of `touches` passes only through mounts that
    // always answer, so that Ask runs it right away.
    bool Local(const std::vector<std::string> &touches) const;

    // How many workers may run lookups side by side.
    static constexpr std::size_t MostWorkers = 8;

private:
    struct State;
    using Job = std::pair<std::string, std::function<void()>>;

    std::shared_ptr<State> Here() const;
    // Runs each job on a worker and waits for them, as Ask says; for each,
    // why it gave no answer, or nothing when it ran to its end.
    std::vector<std::optional<Unanswered>> Hand(std::vector<Job> jobs) const;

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
    std::vector<std::pair<std::string, std::function<Result()>>> one;
    one.emplace_back(key, std::move(lookup));
    return std::move(AskEach<Result>(std::move(one)).front());
}

template <class Result>
std::vector<Answer<Result>> Lookups::AskEach(std::vector<std::pair<std::string, std::function<Result()>>> lookups) const
{
    // Shared with the workers, which may fill them after we gave up.
    std::vector<std::shared_ptr<std::optional<Result>>> answers;
    std::vector<Job> jobs;
    for (auto &[key, lookup] : lookups) {
        auto answer = std::make_shared<std::optional<Result>>();
        answers.push_back(answer);
        jobs.emplace_back(key, [answer, lookup = std::move(lookup)] { answer->emplace(lookup()); });
    }
    const std::vector<std::optional<Unanswered>> why = Hand(std::move(jobs));
    std::vector<Answer<Result>> given;
    given.reserve(answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (why[i])
            given.emplace_back(*why[i]);
        else if (!*answers[i])
            given.emplace_back(Unanswered::NoAnswer);
        else
            given.emplace_back(std::move(**answers[i]));
    }
    return given;
}

}  // namespace kernel32
