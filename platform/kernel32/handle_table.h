// The process's table of open port handles: small non-zero values, never a
// raw descriptor, never zero or INVALID_HANDLE_VALUE.
#pragma once

#include "serial_port.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace kernel32 {

class HandleTable {
public:
    using Value = std::uintptr_t;

    Value Add(ExclusivePort port);
    // Closes the port behind `value`; false when the value is not a handle of the table.
    bool Close(Value value);

private:
    static constexpr Value Step = 4;

    std::mutex mutex_;
    std::map<Value, ExclusivePort> ports_;
};

}  // namespace kernel32
