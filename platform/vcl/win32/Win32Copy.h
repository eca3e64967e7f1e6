// A control's copy (CopyText) on its context menu and on Ctrl+C.
#pragma once

#include <windows.h>

// A control with a copy offers it on its context menu and on Ctrl+C; true
// when `Message` was that.
bool CopyMessage(HWND Wnd, UINT Message, WPARAM WParam, LPARAM LParam);
