// The serial ports outside COM1..COM8, which a sweep cannot reach, as text.
#pragma once

#include "PortFacts.h"

#include <string>
#include <vector>

// The parts of the text about the ports outside COM1..COM8.
struct TOutsideLines {
    std::vector<std::string> Ports;  // each port's line; an advised one's command on a line of its own
    std::vector<bool> Advised;       // whether the port's line holds a command
    std::vector<std::string> News;   // each port as the first line tells it when it is new
    std::string Closing;             // what to do after the commands, or where Windows renumbers
};

TOutsideLines OutsideLines(const TOutsidePorts &Ports);

// Each port outside COM1..COM8 and how to give it a number within them;
// empty when there are none. Windows-1252, German.
std::string OutsideText(const TOutsidePorts &Ports);

// The same within `Most` bytes, for a tooltip: the ports with a command
// first, then as many others as fit, "… und 20 weitere", and what to do.
std::string OutsideShort(const TOutsidePorts &Ports, std::size_t Most);
