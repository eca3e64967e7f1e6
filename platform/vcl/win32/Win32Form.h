// A form as a Win32 top-level window, scrolled when it does not fit.
#pragma once

#include "Win32Handles.h"

class TForm;

// The form's window classes and its maker: a form's window is owned by
// `Parent`, the application's window, which the taskbar shows.
void RegisterWin32Form(TWindowClasses &Classes, TWin32HandleMakers &Makers);
// The form's client area changed, or its content: scroll bars and docked controls follow.
void ArrangeForm(TForm &Form);
// A control of a form took the focus: the form remembers it, to give it the
// focus back when it is active again, and scrolls it into view.
void ControlFocused(HWND Control);
// Gives the focus back to the form's control that had it last; false when none had.
bool RestoreFocus(HWND Form);
