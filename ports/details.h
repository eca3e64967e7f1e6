// Why a port's field shows what it shows: the device behind the COM name,
// the adapter, and the reason an open failed, as one line of text. And what
// a sweep tells beyond the fields: what changed since the sweep before, and
// the serial ports outside COM1..COM8 (outside.h).
#pragma once

#include "PortFacts.h"
#include "windows.h"

#include <string>

// The line for COM<Port> after the probe answered `Available`: what the last
// probe of the port left to know. Windows-1252, German.
std::string PortDetails(const BYTE &Port, bool Available);

// The same line from the facts given.
std::string DetailsText(const BYTE &Port, bool Available, const TPortFacts &Facts);
// The same for a port called `Name` ("COM33"; empty for a device without a COM number).
std::string DetailsLine(const std::string &Name, bool Available, const TPortFacts &Facts);

// What one sweep found: each port's answer and line.
struct TSweepAnswers {
    bool Available[8] = {};
    std::string Lines[8];
};

// What changed from one sweep to the next, as one line.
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
