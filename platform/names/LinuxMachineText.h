// A name read from the Linux machine, which speaks UTF-8, as one line of the
// program's own text: Windows-1252, control characters dropped. Linux only:
// Windows converts with its own code pages.
#pragma once

#include "CodePage.h"
#include "MachineText.h"

#include <string>
#include <string_view>

namespace names {

inline std::string AnsiMachineText(std::string_view Utf8) { return WithoutControlCharacters(Utf8ToAnsi(Utf8)); }

}  // namespace names
