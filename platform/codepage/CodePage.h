// Windows-1252 <-> UTF-8, through the C library's iconv: lighter at start-up
// than Qt's ICU converters, and no window system in it. Linux only: Windows
// converts with its own code pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Windows-1252 byte for one UTF-16 code unit, if the code page has it.
std::optional<char> CodeUnitToAnsi(char16_t Unit);

// Bytes the code page leaves undefined become U+FFFD.
std::string AnsiToUtf8(std::string_view Ansi);

// Characters the code page cannot hold become '?'.
std::string Utf8ToAnsi(std::string_view Utf8);
