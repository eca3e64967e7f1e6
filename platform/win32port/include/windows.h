// Win32 as the program's own sources see it on Windows: the system's
// headers, and the open of a COM name checked to be a serial port
// (SerialOpen.h), as the Linux stand-in checks it.
#pragma once

#include <windows.h>

#include "SerialOpen.h"

#define CreateFileA CreateSerialFileA
