// Hints shown while the pointer rests on a control: one tooltip window per
// form, owned by it, made when the form's first hint is set.
#pragma once

#include "System.h"

#include <windows.h>

#include <string>

// Shows `Text` as the hint of the control window `Tool`; an empty text
// takes the hint away.
void SetHint(HWND Tool, const AnsiString &Text);

// The hint shown for `Tool` now, as its tooltip holds it: empty when none.
std::wstring ShownHint(HWND Tool);
// How wide a hint of `Tool` gets before it wraps, as its tooltip holds it: 0 when it has none.
int HintWidth(HWND Tool);
