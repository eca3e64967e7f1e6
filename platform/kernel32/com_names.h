// Where a Windows COM port name points on Linux.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kernel32 {

// "COM1" .. "COM256" (letters in any case, no leading zeros) gives the number.
std::optional<unsigned> ParseComName(std::string_view name);

// The Wine prefix of this user: $WINEPREFIX, else ~/.wine.
std::filesystem::path WinePrefix();

// Where COM names come from: the prefix's dosdevices folder, our own
// numbering of the devices when the prefix has none, or nowhere, since the
// prefix cannot be searched or its file system did not answer.
enum class ComSource { DosDevices, Numbering, Unsearchable, NoAnswer };

struct ComTarget {
    ComSource source = ComSource::Numbering;
    std::optional<std::filesystem::path> path;
};

// Whether a serial node can have a port behind it, judged without opening
// it: sysfs (`charDevices`, /sys/dev/char) knows a tty of its device
// number, and that tty is not a UART without hardware (WithoutHardware). Stock kernels make /dev/ttyS0 .. ttyS31 with most of them
// empty. When `charDevices` cannot be read at all, every node counts.
bool CanBeAPort(const std::filesystem::path &node, const std::filesystem::path &charDevices);

// The folder sysfs keeps for the tty of a device number: <major>:<minor>
// in `charDevices`.
std::filesystem::path TtyFolderOf(dev_t device, const std::filesystem::path &charDevices);

// True when sysfs tells that no hardware sits behind the node: a serial-core
// UART of type 0 (WithoutHardware). A USB adapter or modem never is.
bool KnownWithoutHardware(const std::filesystem::path &node, const std::filesystem::path &charDevices);

// The serial nodes of `devices` in the order Wine numbers them at its start:
// ttyS0, ttyS1, ... while they exist, then ttyUSB0, ... and ttyACM0, ...
// the same way. Every node counts, with hardware behind it or not.
std::vector<std::filesystem::path> WineOrder(const std::filesystem::path &devices);

// The COM numbers that the prefix's registry gives ports of its own
// ([Software\\Wine\\Ports] in system.reg); Wine numbers the devices it
// finds around them. None when the file cannot be read.
std::set<unsigned> RegistryPortNumbers(const std::filesystem::path &prefix);

// The same numbers with the device each value names, as written in the
// key; empty where the file's text of it cannot be read back.
std::map<unsigned, std::string> RegistryPorts(const std::filesystem::path &prefix);

// The number each node of WineOrder(devices) gets at Wine's next start:
// the numbers `taken` (RegistryPortNumbers) are skipped, the nodes take the
// others in turn. 0 for a node beyond COM256.
std::vector<unsigned> NextStartNumbers(const std::set<unsigned> &taken,
                                       const std::vector<std::filesystem::path> &order);

// The path that stands for COMn, found without opening anything:
// - the prefix has a dosdevices folder: its link com<n>;
// - the prefix provably has none (missing, or not a folder): the n-th of the
//   nodes of WineOrder(devices) that CanBeAPort, so that empty UARTs take no
//   number and an adapter plugged in lands within COM1..COM8;
// - the prefix cannot be searched: nothing, since no port can be known there.
// Resolved afresh at each call, so a device plugged in since takes its number.
ComTarget FindComTarget(unsigned number, const std::filesystem::path &prefix,
                        const std::filesystem::path &devices,
                        const std::filesystem::path &charDevices);

}  // namespace kernel32
