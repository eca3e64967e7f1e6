// The serial devices that no name COM1..COM8 reaches now, found without
// opening or probing any of them: links of the Wine prefix beyond com8,
// devices no link names yet, or, without a prefix, our own numbering beyond 8.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kernel32 {

struct OutsideDevice {
    unsigned number = 0;      // its COM number now; 0 while it has none
    unsigned nextNumber = 0;  // without one: the number Wine gives it at its next start (0: none)
    std::string device;       // the node, links resolved
    dev_t deviceNumber = 0;
    bool pseudoTerminal = false;
    std::string stableName;   // udev's /dev/serial/by-id link to it, if there is one
    unsigned sameAs = 0;      // a number within COM1..COM8 that leads to the same device (0: none)
};

struct OutsideDevices {
    std::vector<OutsideDevice> devices;  // by COM number; those without one last
    std::vector<unsigned> freeNumbers;   // of COM1..COM8, those with no port behind them
    std::string winePrefix;              // WINEPREFIX as this process has it; empty when unset
};

// For this process's Wine prefix, /dev and /sys.
OutsideDevices FindOutsideDevices();

}  // namespace kernel32
