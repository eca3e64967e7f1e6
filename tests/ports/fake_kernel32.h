// A kernel32 that records what the probe asks of it.
#pragma once

#include "windows.h"

#include <string>
#include <vector>

namespace fake {

struct Call {
    std::string function;  // "CreateFileA" or "CloseHandle"
    std::string name;
    DWORD access = 0, share = 0, disposition = 0, flags = 0;
    bool security = false, templateFile = false;
    HANDLE handle = nullptr;  // CloseHandle's argument, or what CreateFileA returned
};

extern std::vector<Call> calls;
// What the next CreateFileA calls return, in order; INVALID_HANDLE_VALUE when empty.
extern std::vector<HANDLE> results;

}  // namespace fake
