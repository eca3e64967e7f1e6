// The classes a window description may name: every control unit's own.
#pragma once

#include "Registry.h"

const TClassRegistry &ComponentClasses();
