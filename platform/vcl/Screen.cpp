/*
 * Keeps one screen whose defaults, 96 pixels per inch and 24-bit colour, last until Assign runs.
 */
#include "Screen.h"

#include "WidgetSet.h"

namespace {
TScreen TheScreen;
}  // namespace

TScreen *Screen = &TheScreen;

void TScreen::Assign(TWidgetSet &WidgetSet)
{
    FPixelsPerInch = WidgetSet.PixelsPerInch();
    FColorDepth = WidgetSet.ColorDepth();
}
