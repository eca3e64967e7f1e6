#include "WidgetSetInstance.h"

#include "Screen.h"

namespace {
// Owned, but not by a static object: whatever is left of it at the end of
// the process goes with the process, never after the window system's own
// globals.
TWidgetSet *TheWidgetSet = nullptr;
}  // namespace

TWidgetSet &WidgetSet()
{
    if (!TheWidgetSet) {
        TheWidgetSet = CreateWidgetSet().release();
        Screen->Assign(*TheWidgetSet);
    }
    return *TheWidgetSet;
}

bool HasWidgetSet() { return TheWidgetSet != nullptr; }

void DestroyWidgetSet()
{
    delete TheWidgetSet;
    TheWidgetSet = nullptr;
}

void AbandonWidgetSet() { TheWidgetSet = nullptr; }
