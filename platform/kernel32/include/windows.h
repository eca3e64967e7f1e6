// The part of the Win32 file API that the port probe uses, with Win32's own
// types, names and values, so that code written against it compiles unchanged
// against the real Windows headers.
#pragma once

#include <cstdint>

typedef void *HANDLE;
typedef int BOOL;
typedef std::uint8_t BYTE;
typedef std::uint32_t DWORD;
typedef const char *LPCSTR;
typedef struct _SECURITY_ATTRIBUTES *LPSECURITY_ATTRIBUTES;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define OPEN_EXISTING 3u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

#define WINAPI

extern "C" {

// Opens a serial port "COMn" for exclusive reading and writing. Returns
// INVALID_HANDLE_VALUE when the port does not exist, is in use, or the
// arguments ask for anything but that.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE hTemplateFile);

// Releases a handle from CreateFileA. Zero, INVALID_HANDLE_VALUE and unknown
// values have no effect and give FALSE.
BOOL WINAPI CloseHandle(HANDLE hObject);
}
