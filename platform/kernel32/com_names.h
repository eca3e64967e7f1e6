// Where a Windows COM port name points on Linux.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kernel32 {

// "COM1" .. "COM256" (letters in any case, no leading zeros) gives the number.
std::optional<unsigned> ParseComName(std::string_view name);

// The Wine prefix of this user: $WINEPREFIX, else ~/.wine.
std::filesystem::path WinePrefix();

// The path that stands for COMn: the prefix's dosdevices/comn link when the
// prefix has a dosdevices folder, else /dev/ttyS<n-1>. Nothing is opened.
std::filesystem::path ComDevicePath(unsigned number, const std::filesystem::path &prefix);

}  // namespace kernel32
