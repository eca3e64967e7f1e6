// Screen readers on Windows ask a window for its Active Accessibility object
// (WM_GETOBJECT). An edit field's standard object knows no name, since its
// label has no window of its own: the field answers with the standard object
// under the name of its label.
#pragma once

#include "System.h"

#include <windows.h>

#include <memory>

class TAccessibility {
public:
    // Active Accessibility is loaded from the system folder when a screen
    // reader first asks; false from Available() when Windows has none.
    TAccessibility();
    ~TAccessibility();
    TAccessibility(const TAccessibility &) = delete;
    TAccessibility &operator=(const TAccessibility &) = delete;

    bool Available();
    // The answer to WM_GETOBJECT for the client object of `Field`, named
    // `Name` (the standard name when it is empty) and, unless it is empty,
    // described by `Description` (the hint it shows); 0 (ask the class's own
    // procedure) when it cannot be given or both are empty.
    LRESULT ClientObject(HWND Field, WPARAM WParam, const AnsiString &Name, const AnsiString &Description);

private:
    struct TLibrary;
    TLibrary &Library();
    std::unique_ptr<TLibrary> FLibrary;
};
