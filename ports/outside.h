// The serial ports outside COM1..COM8, which a sweep cannot reach, as text.
#pragma once

#include "PortFacts.h"

#include <string>

// Each port outside COM1..COM8 and how to give it a number within them;
// empty when there are none. Windows-1252, German.
std::string OutsideText(const TOutsidePorts &Ports);
