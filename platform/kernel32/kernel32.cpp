// CreateFileA and CloseHandle for serial ports on Linux.
#include "windows.h"

#include "attempt_outcome.h"
#include "com_names.h"
#include "com_outcome.h"
#include "com_outside.h"
#include "handle_table.h"
#include "serial_port.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

// Win32 keeps one handle table per process; so do we, with the machine's
// serial ports it hands out. Handles go first at exit, releasing their ports.
struct Process {
    kernel32::SerialPorts ports;
    kernel32::HandleTable handles;
    std::mutex attemptsMutex;
    std::map<unsigned, TPortFacts> attempts;
};

// Notes what the attempt found, however the claim ended.
class AttemptNote {
public:
    AttemptNote(Process &process, unsigned number) : process_(process), number_(number) {}
    ~AttemptNote()
    {
        try {
            const kernel32::ClaimNote *note = target.path ? process_.ports.LastClaim(*target.path) : nullptr;
            TPortFacts outcome = kernel32::OutcomeOf(target, note);
            std::lock_guard lock(process_.attemptsMutex);
            process_.attempts[number_] = std::move(outcome);
        } catch (...) {
            // Out of memory, or no converter for a name that is not ASCII: the
            // port's answer stands, only its reason is not kept, and the last
            // sweep's reason must not stand in for it.
            Forget();
        }
    }
    AttemptNote(const AttemptNote &) = delete;
    AttemptNote &operator=(const AttemptNote &) = delete;

    kernel32::ComTarget target;

private:
    void Forget() noexcept
    {
        try {
            std::lock_guard lock(process_.attemptsMutex);
            process_.attempts.erase(number_);
        } catch (...) {
        }
    }

    Process &process_;
    unsigned number_;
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
        AttemptNote attempt(process, *number);
        attempt.target = process.ports.Resolve(*number);
        if (!attempt.target.path)
            return INVALID_HANDLE_VALUE;
        auto port = process.ports.Claim(*attempt.target.path);
        if (!port)
            return INVALID_HANDLE_VALUE;
        return reinterpret_cast<HANDLE>(process.handles.Add(std::move(*port)));
    } catch (...) {
        // Nothing may cross the C boundary; a port we cannot judge is not available.
        return INVALID_HANDLE_VALUE;
    }
}

std::optional<TPortFacts> kernel32::LastComAttempt(unsigned number)
{
    Process &process = ThisProcess();
    std::lock_guard lock(process.attemptsMutex);
    auto found = process.attempts.find(number);
    if (found == process.attempts.end())
        return std::nullopt;
    return found->second;
}

TOutsidePorts kernel32::FindOutsidePorts() { return ThisProcess().ports.Outside(); }

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject)
{
    if (hObject == nullptr || hObject == INVALID_HANDLE_VALUE)
        return FALSE;
    return ThisProcess().handles.Close(reinterpret_cast<kernel32::HandleTable::Value>(hObject))
               ? TRUE
               : FALSE;
}
