// What a sweep tells beyond the fields: what changed since the sweep before,
// and the serial ports outside COM1..COM8 (outside.h). Keeps the last two
// sweeps for the program's run.
#pragma once

#include "windows.h"

#include <string>
#include <vector>

// A device outside COM1..COM8 as one sweep found it.
struct TSweepOutside {
    std::string Device;  // what it is known by from sweep to sweep
    std::string Name;    // as a line names it ("COM14 = … (außerhalb von COM1–COM8)")
    std::string News;    // as the first line tells it when it is new
    bool Numbered = false;
};

// What one sweep found: each port's answer, line and device, and the
// devices outside COM1..COM8.
struct TSweepAnswers {
    bool Available[8] = {};
    bool Present[8] = {};  // a device stands behind a red port (held, no permission, ...)
    std::string Lines[8];
    std::string Devices[8];
    std::vector<TSweepOutside> Outside;
};

// What changed from one sweep to the next, as one line: every device that
// came or went, within COM1..COM8 or outside them, with its state. A port is
// known by its device where there is one, as a COM number may move to
// another device between sweeps (an adapter plugged in ahead of another in
// the numbering).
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

// The same, short enough for a tooltip (well below the 1023 characters a
// Win32 tooltip shows): the changes and the advice first, then as many ports
// outside COM1..COM8 as fit. Empty where the whole hint fits.
std::string SweepTooltip();

// The whole diagnosis as plain text for the clipboard: the hint of the
// button, then each field's state and hint, COM1 to COM8 ("vorhanden: COM1
// = …", "nicht verfügbar: COM2 – …"). Windows-1252; empty before the first
// sweep.
std::string DiagnosisText();
