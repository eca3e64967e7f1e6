// What the system knows of a COM port after the program's last attempt to
// open it, and of the serial ports outside COM1..COM8. Found without opening
// anything and without a second look at the machine's processes.
#pragma once

#include "PortOutcome.h"

// What the last attempt to open COM<Number> left to know.
TPortFacts GetPortFacts(unsigned Number);

// Every serial port outside COM1..COM8 that the system names now.
TOutsidePorts GetOutsidePorts();
