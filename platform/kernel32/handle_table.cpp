#include "handle_table.h"

#include <utility>

namespace kernel32 {

HandleTable::Value HandleTable::Add(ExclusivePort port)
{
    std::lock_guard lock(mutex_);
    Value value = Step;  // the lowest free one, as Windows hands them out
    for (const auto &entry : ports_) {
        if (entry.first != value)
            break;
        value += Step;
    }
    ports_.emplace(value, std::move(port));
    return value;
}

bool HandleTable::Close(Value value)
{
    std::lock_guard lock(mutex_);
    return ports_.erase(value) == 1;
}

}  // namespace kernel32
