// Labels, edit fields, push buttons and group boxes.
#pragma once

#include "Controls.h"

class TLabel : public TControl {
public:
    explicit TLabel(TComponent *AOwner);

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // The lines as shown: one, or those that wrapping gave.
    const std::vector<AnsiString> &Lines() const { return FLines; }
    // The control this label names (its accelerator's target); screen
    // readers call that control by the label's text.
    TWinControl *FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl *Value);

    static const TControlClass &StaticClass();
    const TControlClass &ClassType() const override { return StaticClass(); }

protected:
    void AdjustSize() override;

private:
    bool FWordWrap = false;
    std::vector<AnsiString> FLines;
    TWinControl *FFocusControl = nullptr;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent *AOwner);

    // What the field shows now, typing included. Setting it replaces what
    // the user typed: the handle follows the model.
    AnsiString Text() const override;

    void ChangeScale(int M, int D) override;

    static const TControlClass &StaticClass();
    const TControlClass &ClassType() const override { return StaticClass(); }

protected:
    // The height follows the font, as a single-line field's does.
    void AdjustSize() override;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent *AOwner);

    static const TControlClass &StaticClass();
    const TControlClass &ClassType() const override { return StaticClass(); }
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent *AOwner);

    static const TControlClass &StaticClass();
    const TControlClass &ClassType() const override { return StaticClass(); }
};

// The label that names `Control` for screen readers: the first of its
// owner's labels whose FocusControl it is; nothing when none does.
const TLabel *LabelOf(const TControl &Control);
// What screen readers call `Control`: that label's caption, or nothing.
AnsiString AccessibleName(const TControl &Control);

// The classes of this unit, for descriptions to name.
void RegisterStdCtrls(TClassRegistry &Classes);

// Breaks at blanks so that each line fits `Width` where it can; a word
// wider than that stands alone on its line.
std::vector<AnsiString> WrapText(const TFont &Font, const AnsiString &Text, int Width);
