// The outcome of one CreateFileA, decided from where the name led and what
// the claim found, in the program's own text.
#pragma once

#include "com_names.h"
#include "com_outcome.h"
#include "serial_port.h"

namespace kernel32 {

// `note` is the claim of target.path; nothing when the name led to no path.
TPortFacts OutcomeOf(const ComTarget &target, const ClaimNote *note);

}  // namespace kernel32
