// The process's one widget set: it comes up on first need, and the screen
// takes its settings.
#pragma once

#include "WidgetSet.h"

TWidgetSet &WidgetSet();
bool HasWidgetSet();
// Takes it down; the forms and their handles must be gone already.
void DestroyWidgetSet();
// Past main the window system's own globals may be gone already: the widget
// set is left to the operating system.
void AbandonWidgetSet();
