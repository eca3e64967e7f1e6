/*
 * Wraps CreateFileA so that an open of a COM name yields a handle only when it is a serial port,
 * and notes per COM number how the last such open ended, which LastSerialOpen reports. Names that
 * are not COM names pass straight through and leave no note. The notes live in a plain global map
 * with no lock.
 */
#include "SerialOpen.h"

#include "ComName.h"

#include <map>
#include <string_view>

namespace {

// The probe runs on the window's thread only, as does the look at its outcome.
std::map<unsigned, TSerialOpen> Last;

void Note(unsigned Number, TSerialOpen What) { Last[Number] = What; }

bool IsSerialPort(HANDLE Handle)
{
    if (GetFileType(Handle) != FILE_TYPE_CHAR)
        return false;
    DCB State{};
    State.DCBlength = sizeof State;
    return GetCommState(Handle, &State) != FALSE;
}

}  // namespace

HANDLE WINAPI CreateSerialFileA(LPCSTR Name, DWORD Access, DWORD Share, LPSECURITY_ATTRIBUTES Security,
                                DWORD Disposition, DWORD Flags, HANDLE Template)
{
    const HANDLE Handle = CreateFileA(Name, Access, Share, Security, Disposition, Flags, Template);
    // A null name, or one ParseComName rejects, gives 0, and 0 means neither check nor note.
    const unsigned Number = Name ? names::ParseComName(std::string_view(Name)).value_or(0) : 0;
    if (Number == 0)
        return Handle;
    // A failed open is noted but returned untouched, so GetLastError still holds CreateFileA's own
    // error.
    if (Handle == INVALID_HANDLE_VALUE) {
        Note(Number, TSerialOpen::Failed);
        return Handle;
    }
    if (!IsSerialPort(Handle)) {
        // The error is set after CloseHandle, because closing can change the last error the caller
        // would read.
        const DWORD Error = ERROR_BAD_DEVICE;
        CloseHandle(Handle);
        SetLastError(Error);
        Note(Number, TSerialOpen::NotAPort);
        return INVALID_HANDLE_VALUE;
    }
    Note(Number, TSerialOpen::Opened);
    return Handle;
}

TSerialOpen LastSerialOpen(unsigned Number)
{
    const auto Found = Last.find(Number);
    // A number never opened through this wrapper reads NotTried.
    return Found == Last.end() ? TSerialOpen::NotTried : Found->second;
}
