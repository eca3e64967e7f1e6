// The classes a window description may name: every control unit's own, and
// the picture classes an image may hold.
#pragma once

#include "Graphics.h"
#include "Registry.h"

const TClassRegistry &ComponentClasses();
const TGraphicClasses &GraphicClasses();
