// What the system knows of a COM port after the program's last attempt to
// open it: the device behind the name, the adapter, and why an open failed.
// Found without opening anything and without a second look at the machine's
// processes. Texts are Windows-1252, as the program's own.
#pragma once

#include "PortOutcome.h"

#include <string>
#include <vector>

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

// What the last attempt to open COM<Number> left to know.
TPortFacts GetPortFacts(unsigned Number);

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

// Every serial port outside COM1..COM8 that the system names now.
TOutsidePorts GetOutsidePorts();
