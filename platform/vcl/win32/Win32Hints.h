// Hints shown while the pointer rests on a control, and the hint of the
// control the keyboard brought the focus to: one tooltip window for each per
// form, owned by it, made when first needed. Each shows its text as the
// model breaks its lines, wholly on the monitor's free area.
#pragma once

#include "System.h"

#include <windows.h>

#include <string>

// Shows `Text` as the hint of the control window `Tool`; an empty text
// takes the hint away.
void SetHint(HWND Tool, const AnsiString &Text);

// The hint shown for `Tool` now, as its tooltip holds it: empty when none.
std::wstring ShownHint(HWND Tool);

// The dialog manager is moving the focus to `Control` by Tab (it asks the
// control's dialog code with the key's message first).
void NoteTabTo(HWND Control);
// Whether the focus `Control` just took came by Tab; asked once per focus.
bool TabbedTo(HWND Control);
// Shows `Text` at `Control` until the next call; an empty text hides it.
void ShowFocusHint(HWND Control, const AnsiString &Text);
// The tooltip window of the focus hints of `Control`'s form, for tests;
// nothing before the first.
HWND FocusHintWindow(HWND Control);
