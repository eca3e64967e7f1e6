/*
 * Replaces CreateFileA and CloseHandle with versions that append every call to fake::calls.
 * CreateFileA hands out the queued fake::results front first, and INVALID_HANDLE_VALUE once the
 * queue is empty, while CloseHandle always returns TRUE. A test fills results, runs the probe,
 * then reads calls.
 */
#include "fake_kernel32.h"

namespace fake {
std::vector<Call> calls;
std::vector<HANDLE> results;
}  // namespace fake

extern "C" HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share,
                                     LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                     DWORD flags, HANDLE templateFile)
{
    HANDLE result = INVALID_HANDLE_VALUE;
    if (!fake::results.empty()) {
        result = fake::results.front();
        fake::results.erase(fake::results.begin());
    }
    fake::calls.push_back({"CreateFileA", name, access, share, disposition, flags,
                           security != nullptr, templateFile != nullptr, result});
    return result;
}

extern "C" BOOL WINAPI CloseHandle(HANDLE handle)
{
    fake::Call call;
    call.function = "CloseHandle";
    call.handle = handle;
    fake::calls.push_back(call);
    return TRUE;
}
