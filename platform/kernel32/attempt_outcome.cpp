#include "attempt_outcome.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kernel32 {

namespace {

bool InGroup(gid_t group)
{
    if (getegid() == group)
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0 && getgroups(count, groups.data()) == count)
        for (gid_t each : groups)
            if (each == group)
                return true;
    return false;
}

// The group that may open a device this user may not: only when the group
// could read and write it and the user is not in it (nor the owner, whose
// own bits count instead).
std::optional<gid_t> MissingGroup(const ClaimNote &note)
{
    if ((note.mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || geteuid() == note.owner ||
        InGroup(note.group))
        return std::nullopt;
    return note.group;
}

// The claim's reason, but for what only the name tells: a dosdevices entry
// that is not there at all is no entry (one whose link leads nowhere names a
// device that is missing), and one refused before it could be seen lies in a
// folder of COM names that may not be searched, whatever it holds.
TPortOutcome OutcomeOf(ComSource source, const ClaimNote &note)
{
    // Why the dosdevices entry itself could not be seen: 0 when it could,
    // or when the name came from our own numbering.
    const int nameError = source == ComSource::DosDevices ? note.nameError : 0;
    if (note.reason == poMissing && nameError != 0)
        return poNoEntry;
    if (note.reason == poNoAccess && (nameError == EACCES || nameError == EPERM))
        return poNoPrefix;
    return note.reason;
}

}  // namespace

ComAttemptOutcome OutcomeOf(const ComTarget &target, const ClaimNote *note)
{
    ComAttemptOutcome outcome;
    switch (target.source) {
    case ComSource::Unsearchable:
        outcome.outcome = poNoPrefix;
        return outcome;
    case ComSource::NoAnswer:
        outcome.outcome = poNoAnswer;
        return outcome;
    case ComSource::DosDevices:
    case ComSource::Numbering:
        break;
    }
    if (!target.path || !note) {
        outcome.outcome = poNoEntry;
        return outcome;
    }
    outcome.outcome = OutcomeOf(target.source, *note);
    if (outcome.outcome == poNoEntry || outcome.outcome == poNoPrefix)
        return outcome;
    if (target.source == ComSource::DosDevices)
        outcome.via = "dosdevices/" + target.path->filename().string();
    // Our own numbering counts nodes by their names: the name is the device.
    // Otherwise the file the name led to; for links that lead nowhere, where
    // they end.
    if (target.source == ComSource::Numbering)
        outcome.device = target.path->string();
    else
        outcome.device = note->file;
    outcome.deviceNumber = note->device;
    outcome.pseudoTerminal = note->pseudoTerminal;
    for (std::size_t i = 0; i < note->holders.size(); ++i)
        outcome.holders.push_back({note->holders[i], i < note->holderNames.size() ? note->holderNames[i] : ""});
    outcome.othersUnseen = note->othersUnseen;
    if (outcome.outcome == poNoAccess)
        outcome.missingGroup = MissingGroup(*note);
    return outcome;
}

}  // namespace kernel32
