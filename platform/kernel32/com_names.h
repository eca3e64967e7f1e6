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

// Where COM names come from: the prefix's dosdevices folder, Wine's own
// numbering of the devices when the prefix has none, or nowhere, since the
// prefix cannot be searched or its file system did not answer.
enum class ComSource { DosDevices, Numbering, Unsearchable, NoAnswer };

struct ComTarget {
    ComSource source = ComSource::Numbering;
    std::optional<std::filesystem::path> path;
};

// The path that stands for COMn, found without opening anything:
// - the prefix has a dosdevices folder: its link com<n>;
// - the prefix provably has none (missing, or not a folder): the n-th of the
//   devices Wine numbers when it starts, in `devices` (the program passes
//   /dev): ttyS0, ttyS1, ... while they exist, then ttyUSB0, ... and ttyACM0,
//   ... the same way;
// - the prefix cannot be searched: nothing, since no port can be known there.
// Resolved afresh at each call, so a device plugged in since takes its number.
ComTarget FindComTarget(unsigned number, const std::filesystem::path &prefix,
                        const std::filesystem::path &devices);
std::optional<std::filesystem::path> ComDevicePath(unsigned number,
                                                   const std::filesystem::path &prefix,
                                                   const std::filesystem::path &devices);

}  // namespace kernel32
