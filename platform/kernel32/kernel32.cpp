// CreateFileA and CloseHandle for serial ports on Linux.
#include "windows.h"

#include "com_names.h"
#include "handle_table.h"
#include "serial_port.h"

#include <cstring>

namespace {

// Win32 keeps one handle table per process; so do we, with the machine's
// serial ports it hands out. Handles go first at exit, releasing their ports.
struct Process {
    kernel32::SerialPorts ports;
    kernel32::HandleTable handles;
};

Process &ThisProcess()
{
    static Process process;
    return process;
}

bool IsProbeOpen(DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                 DWORD disposition, DWORD flags, HANDLE templateFile)
{
    return access == (GENERIC_READ | GENERIC_WRITE) && share == 0 && security == nullptr &&
           disposition == OPEN_EXISTING && (flags & ~FILE_FLAG_WRITE_THROUGH) == 0 &&
           templateFile == nullptr;
}

}  // namespace

extern "C" HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                     DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                     HANDLE hTemplateFile)
{
    if (lpFileName == nullptr || !IsProbeOpen(dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                                              dwCreationDisposition, dwFlagsAndAttributes,
                                              hTemplateFile))
        return INVALID_HANDLE_VALUE;
    auto number = kernel32::ParseComName(std::string_view(lpFileName, std::strlen(lpFileName)));
    if (!number)
        return INVALID_HANDLE_VALUE;
    try {
        Process &process = ThisProcess();
        auto device = process.ports.Resolve(*number);
        if (!device)
            return INVALID_HANDLE_VALUE;
        auto port = process.ports.Claim(*device);
        if (!port)
            return INVALID_HANDLE_VALUE;
        return reinterpret_cast<HANDLE>(process.handles.Add(std::move(*port)));
    } catch (...) {
        // Nothing may cross the C boundary; a port we cannot judge is not available.
        return INVALID_HANDLE_VALUE;
    }
}

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject)
{
    if (hObject == nullptr || hObject == INVALID_HANDLE_VALUE)
        return FALSE;
    return ThisProcess().handles.Close(reinterpret_cast<kernel32::HandleTable::Value>(hObject))
               ? TRUE
               : FALSE;
}
