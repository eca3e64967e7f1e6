// The status bar and its panels.
#pragma once

#include "Controls.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

struct TStatusPanel {
    int Width = 50;
    AnsiString Text;
    TAlignment Alignment = taLeftJustify;
    TStatusPanelBevel Bevel = pbLowered;
};

class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent *AOwner);

    const std::vector<TStatusPanel> &Panels() const { return FPanels; }
    bool SizeGrip() const { return FSizeGrip; }
    // The system's status-bar font is used, not the window's.
    bool UseSystemFont() const { return FUseSystemFont; }

    // Where each panel lies: the last reaches the bar's right end.
    std::vector<std::pair<int, int>> PanelSpans() const;

    static const TControlClass &StaticClass();
    const TControlClass &ClassType() const override { return StaticClass(); }
    // Keeps its height: the bar only moves.
    void ChangeScale(int M, int D) override;

private:
    std::vector<TStatusPanel> FPanels;
    bool FSizeGrip = true;
    bool FUseSystemFont = true;
};

// The classes of this unit, for descriptions to name.
void RegisterComCtrls(TClassRegistry &Classes);
