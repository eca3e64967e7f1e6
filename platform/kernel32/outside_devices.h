// The serial devices outside COM1..COM8 on a machine the caller names.
#pragma once

#include "com_outside.h"
#include "serial_port.h"

#include <filesystem>

namespace kernel32 {

TOutsidePorts FindOutsidePorts(const std::filesystem::path &prefix, const MachineView &view);

}  // namespace kernel32
