// Labels, edit fields, buttons, group boxes, images and the status bar as Win32 windows.
#pragma once

#include "Win32Accessible.h"
#include "Win32Handles.h"

// The controls' window classes and their makers; the fields, buttons and
// boxes answer screen readers through `Accessibility`.
void RegisterWin32Controls(TWindowClasses &Classes, TWin32HandleMakers &Makers, TAccessibility &Accessibility);
