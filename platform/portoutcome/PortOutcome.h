// What is known of a COM port after the program's last attempt to open it:
// why it gave what it gave, the device behind the name, the adapter and who
// holds it; and the serial ports outside COM1..COM8. One description for
// every layer: the Linux stand-in and the sysfs reader fill it, Windows'
// look fills it from what Windows tells, the program reads it to word its
// hints. Texts are Windows-1252, as the program's own. A new reason is a
// value here and its text where the hints are worded.
#pragma once

#include <string>
#include <vector>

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

enum TPortKind { pkUnknown, pkUsb, pkBuiltIn, pkPseudoTerminal };

struct TPortHolder {
    int Pid = 0;
    std::string Name;  // empty when it cannot be read
};

struct TPortFacts {
    TPortOutcome Outcome = poUnknown;
    std::string Device;  // the device behind the name; empty when there is none
    std::string Via;     // the entry that names it ("dosdevices/com5"), if one does
    unsigned long long DeviceNumber = 0;  // the device's number where the system has one; 0 otherwise
    TPortKind Kind = pkUnknown;
    std::string Product, Manufacturer, Serial;  // as the adapter or the system names it
    std::string VendorId, ProductId;            // USB ids, four hex digits each
    std::vector<TPortHolder> Holders;           // poInUse: those that could be named
    std::string Group;                          // poNoAccess: the group that may open it
    bool OthersUnseen = false;                  // the look could not see the programs of other users
};

// A serial port that a sweep of COM1..COM8 cannot reach, found without
// opening or probing it.
struct TOutsidePort {
    unsigned Number = 0;      // its COM number now; 0 while it has none
    unsigned NextNumber = 0;  // without a number: the one Wine gives it at its next start (0: none)
    TPortFacts Facts;         // Device, Kind and the adapter's names
    std::string StableName;   // a name that stays with the adapter (/dev/serial/by-id/...), if any
    unsigned SameAs = 0;      // the number within COM1..COM8 that leads to the same device (0: none)
};

// How a port gets another COM number: Wine's Ports key, or Windows' Device Manager.
enum TRenumbering { rnWinePorts, rnDeviceManager };

struct TOutsidePorts {
    TRenumbering Renumbering = rnWinePorts;
    std::vector<TOutsidePort> Ports;    // by COM number; those without one last
    std::vector<unsigned> FreeNumbers;  // of COM1..COM8, those with no port behind them
    std::string WinePrefix;             // the prefix the suggested commands name; empty: Wine's default
};
