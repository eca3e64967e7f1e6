// What the last CreateFileA of a COM name found, as the stand-in decided it:
// why the port was or was not claimed, the device behind the name, the link
// it came through and who holds it. Kept so that a look of its own can tell
// why a port is what it is, without opening or scanning anything again.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kernel32 {

enum class ComOutcome {
    Opened,      // the attempt claimed it
    NoEntry,     // no such COM name: no link, no device in Wine's numbering
    NoPrefix,    // the folder of COM names exists but cannot be searched
    Missing,     // the name leads nowhere: a link to nothing
    NotAPort,    // the name leads to something that is no serial terminal
    Console,     // the name leads to /dev/console, which is never opened
    NoHardware,  // a serial port with no hardware behind it
    InUse,       // another program has it
    NoAccess,    // this user may not open it
    LookFailed,  // not every program could be looked at, so it cannot be called free
    LookIncomplete,  // the list of terminal drivers could not be read, so nothing could be judged
    NoResources, // no descriptor, memory or thread was to be had for the look
    NoAnswer,    // a file system on the way to it did not answer in time
    Failed,      // the device refused for another reason
};

struct ComHolder {
    pid_t pid = 0;
    std::string name;  // its program name as the look saw it; empty when it could not be read
};

struct ComAttemptOutcome {
    ComOutcome outcome = ComOutcome::NoEntry;
    // The file behind the name as the kernel names it; for a link that leads
    // nowhere, where its chain ends; empty when there is none.
    std::string device;
    std::string via;        // the link the name came through ("dosdevices/com5"); empty when none
    dev_t deviceNumber = 0; // the character device behind it; 0 when none
    bool pseudoTerminal = false;
    std::vector<ComHolder> holders;     // those the deciding look saw holding the device
    std::optional<gid_t> missingGroup;  // NoAccess: the group that may open it, which this user is not in
    bool othersUnseen = false;  // the deciding look met processes of other users it may not look into
};

// The last attempt to open COM<number> in this process; nothing before the first.
std::optional<ComAttemptOutcome> LastComAttempt(unsigned number);

}  // namespace kernel32
