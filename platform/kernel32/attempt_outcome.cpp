#include "attempt_outcome.h"

#include "LinuxMachineText.h"

#include <grp.h>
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

std::string GroupName(gid_t group)
{
    struct group entry{}, *found = nullptr;
    std::vector<char> buffer(4096);
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return names::AnsiMachineText(found->gr_name);
}

// The group that may open a device this user may not: only when the group
// could read and write it and the user is not in it (nor the owner, whose
// own bits count instead). Empty otherwise.
std::string MissingGroup(const ClaimNote &note)
{
    if ((note.mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || geteuid() == note.owner ||
        InGroup(note.group))
        return {};
    return GroupName(note.group);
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

TPortFacts OutcomeOf(const ComTarget &target, const ClaimNote *note)
{
    TPortFacts facts;
    switch (target.source) {
    case ComSource::Unsearchable:
        facts.Outcome = poNoPrefix;
        return facts;
    case ComSource::NoAnswer:
        facts.Outcome = poNoAnswer;
        return facts;
    case ComSource::DosDevices:
    case ComSource::Numbering:
        break;
    }
    if (!target.path || !note) {
        facts.Outcome = poNoEntry;
        return facts;
    }
    facts.Outcome = OutcomeOf(target.source, *note);
    if (facts.Outcome == poNoEntry || facts.Outcome == poNoPrefix)
        return facts;
    if (target.source == ComSource::DosDevices)
        facts.Via = names::AnsiMachineText("dosdevices/" + target.path->filename().string());
    // Our own numbering counts nodes by their names: the name is the device.
    // Otherwise the file the name led to; for links that lead nowhere, where
    // they end.
    facts.Device = names::AnsiMachineText(target.source == ComSource::Numbering ? target.path->string() : note->file);
    facts.DeviceNumber = note->device;
    // sysfs knows no pseudo-terminal: its driver tells.
    if (note->pseudoTerminal)
        facts.Kind = pkPseudoTerminal;
    for (std::size_t i = 0; i < note->holders.size(); ++i)
        facts.Holders.push_back({static_cast<int>(note->holders[i]),
                                 names::AnsiMachineText(i < note->holderNames.size() ? note->holderNames[i] : "")});
    facts.OthersUnseen = note->othersUnseen;
    if (facts.Outcome == poNoAccess)
        facts.Group = MissingGroup(*note);
    return facts;
}

}  // namespace kernel32
