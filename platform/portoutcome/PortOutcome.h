// Why the last attempt to open a COM port gave what it gave: one answer for
// every layer, decided by the Linux stand-in or by what Windows tells, read
// by the program to word its hint. A new reason is a value here and its text
// where the hints are worded.
#pragma once

enum TPortOutcome {
    poUnknown,       // not known why (Windows does not tell)
    poOpened,        // the last attempt opened it
    poNoEntry,       // no such COM name: no link, no device in the numbering
    poNoPrefix,      // the folder of COM names exists but cannot be searched
    poMissing,       // the name leads nowhere: a link to nothing, a looping link
    poNotAPort,      // the name leads to something that is no serial port
    poConsole,       // the name leads to the system's console, which is never opened
    poNoHardware,    // a serial port with no hardware behind it
    poInUse,         // another program has it
    poNoAccess,      // this user may not open it
    poLookFailed,    // not every program could be looked at, so it cannot be called free
    poLookIncomplete, // the list of terminal drivers could not be read, so nothing could be judged
    poNoResources,   // no descriptor, memory or thread was to be had for the look
    poNoAnswer,      // a file system on the way to it did not answer in time
    poFailed,        // the device refused for another reason
};
