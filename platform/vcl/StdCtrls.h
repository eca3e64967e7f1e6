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

    bool ReadProperty(TReader &Reader, const TFormProperty &Property) override;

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

    // What the field shows now, typing included.
    AnsiString Text() const override;
    void SetText(const AnsiString &Value) override;

    void ChangeScale(int M, int D) override;

protected:
    // The height follows the font, as a single-line field's does.
    void AdjustSize() override;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent *AOwner);
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent *AOwner);
};

// Breaks at blanks so that each line fits `Width` where it can; a word
// wider than that stands alone on its line.
std::vector<AnsiString> WrapText(const TFont &Font, const AnsiString &Text, int Width);
