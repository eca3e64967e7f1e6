// The screen the widget set shows on, with the settings the layout needs.
#pragma once

class TWidgetSet;

class TScreen {
public:
    int PixelsPerInch() const { return FPixelsPerInch; }
    int ColorDepth() const { return FColorDepth; }

    // Takes the settings of the widget set that came up.
    void Assign(TWidgetSet &WidgetSet);

private:
    int FPixelsPerInch = 96;
    int FColorDepth = 24;
};

extern TScreen *Screen;
