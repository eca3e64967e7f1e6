// Names read from the machine (file names, a program's own name, an
// adapter's or a driver's strings) go into one line of text: control
// characters, which could break the line or a terminal, are dropped.
// One rule for every such name, on both systems.
#pragma once

#include <string>

namespace names {

inline std::string WithoutControlCharacters(const std::string &Text)
{
    std::string Clean;
    for (char c : Text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            Clean.push_back(c);
    return Clean;
}

}  // namespace names
