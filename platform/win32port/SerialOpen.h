// The open of a COM name, checked: what opens must be a serial port. Wine
// opens whatever its Ports key names, a regular file too; real Windows never
// has a COM name that is no serial device. A handle that is no character
// device, or whose serial state cannot be read, is closed at once and the
// open answers INVALID_HANDLE_VALUE. Reading the state changes nothing.
#pragma once

#include <windows.h>

// CreateFileA, and for a name "COM1".."COM256" the check; any other name is
// opened as CreateFileA opens it.
HANDLE WINAPI CreateSerialFileA(LPCSTR Name, DWORD Access, DWORD Share, LPSECURITY_ATTRIBUTES Security,
                                DWORD Disposition, DWORD Flags, HANDLE Template);

// What the last open of COM<Number> in this process found.
enum class TSerialOpen { NotTried, Opened, NotAPort, Failed };
TSerialOpen LastSerialOpen(unsigned Number);
