// The unit tools: the port probe. Can COMn be opened by this program right now?
#pragma once

#include "windows.h"

// What the last probe's open returned: 0 before the first probe, then a port
// handle or INVALID_HANDLE_VALUE. Only PortAvailable changes it.
extern HANDLE PortHandle;

// TRUE when COM<Port> could be opened exclusively now. The port stays held
// until the next call closes it.
BOOL PortAvailable(const BYTE &Port);
