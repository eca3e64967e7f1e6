// What the last CreateFileA of a COM name found, as the stand-in decided it:
// why the port was or was not claimed, the device behind the name, the link
// it came through and who holds it. Kept so that a look of its own can tell
// why a port is what it is, without opening or scanning anything again.
#pragma once

#include "PortOutcome.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kernel32 {

struct ComHolder {
    pid_t pid = 0;
    std::string name;  // its program name as the look saw it; empty when it could not be read
};

struct ComAttemptOutcome {
    TPortOutcome outcome = poNoEntry;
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
