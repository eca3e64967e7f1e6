// Why a port's field shows what it shows: the device behind the COM name,
// the adapter, and the reason an open failed, as one line of text.
#pragma once

#include "PortFacts.h"
#include "windows.h"

#include <string>

// The line for COM<Port> after the probe answered `Available`, from what the
// probe of the port left to know (GetPortFacts). Windows-1252, German.
std::string DetailsLine(const BYTE &Port, bool Available, const TPortFacts &Facts);
// The same for a port called `Name` ("COM33"; empty for a device without a COM number).
std::string DetailsLine(const std::string &Name, bool Available, const TPortFacts &Facts);

// `Line` after `Lines`, with `Between` where both have text.
std::string Joined(const std::string &Lines, const std::string &Line, const std::string &Between);

// What a port's hint adds to its line when the look could not see every
// program (those of other users); not part of the line a sweep compares with
// the last, which says what changed at the port.
std::string LookNote(bool Available, const TPortFacts &Facts);
