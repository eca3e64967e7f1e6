// What a sweep tells beyond the fields: what changed since the sweep before,
// and the serial ports outside COM1..COM8 (outside.h). Keeps the last two
// sweeps for the program's run.
#pragma once

#include "windows.h"

#include <string>

// What one sweep found: each port's answer, line and device.
struct TSweepAnswers {
    bool Available[8] = {};
    std::string Lines[8];
    std::string Devices[8];
};

// What changed from one sweep to the next, as one line. A port is known by
// its device where there is one, as a COM number may move to another device
// between sweeps (an adapter plugged in ahead of another in the numbering).
std::string ChangeText(const TSweepAnswers &Before, const TSweepAnswers &Now);

// Keeps this sweep's answers, their lines and the ports outside COM1..COM8;
// the sweep before is kept beside it, whatever Reset did in between.
void NoteSweep(const bool Available[8]);

// The hint of COM<Port>'s field after the last sweep noted: its line, which
// starts with the news when the port became available since the sweep before.
std::string PortHint(const BYTE &Port);

// The hint of the button and the diagnosis panel after the last sweep noted:
// what changed since the sweep before, then the ports outside COM1..COM8.
std::string SweepHint();
