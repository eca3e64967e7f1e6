// The model's Windows-1252 texts as the wide strings user32 and gdi32 take.
#pragma once

#include "System.h"

#include <optional>
#include <string>

std::wstring ToWide(const AnsiString &Text);
// Characters the code page cannot hold become '?'.
AnsiString FromWide(const std::wstring &Text);
std::optional<char> WideToAnsi(wchar_t Unit);
// "what failed (error N)" for an error from GetLastError; without the number
// where the system gave none.
std::string Win32Failure(const std::string &What, unsigned long Error);
