#include "StdCtrls.h"

#include "QtBridge.h"
#include "Reader.h"

#include <algorithm>

TLabel::TLabel(TComponent *AOwner) : TControl(AOwner)
{
    SetParentColor(true);
    InitAutoSize(true);
    SetBoundsQuietly(0, 0, 65, 17);
}

void TLabel::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    AdjustSize();
    Changed();
}

bool TLabel::ReadProperty(TReader &Reader, const TFormProperty &Property)
{
    if (Property.Name == "WordWrap")
        FWordWrap = Reader.Boolean(Property);
    else
        return TControl::ReadProperty(Reader, Property);
    return true;
}

void TLabel::AdjustSize()
{
    if (Loading())
        return;
    const TFont &font = ShownFont();
    if (FWordWrap)
        FLines = WrapText(font, Text(), Width());
    else
        FLines = {Text()};
    if (!AutoSize())
        return;
    int widest = 0;
    for (const AnsiString &line : FLines)
        widest = std::max(widest, TextWidth(font, line));
    SetBoundsQuietly(Left(), Top(), widest, TextHeight(font) * static_cast<int>(FLines.size()));
}

TEdit::TEdit(TComponent *AOwner) : TWinControl(AOwner)
{
    SetColor(clWindow);
    SetTabStop(true);
    InitAutoSize(true);
    SetBoundsQuietly(0, 0, 121, 21);
}

void TEdit::ChangeScale(int M, int D)
{
    TWinControl::ChangeScale(M, D);
    AdjustSize();
}

void TEdit::AdjustSize()
{
    // Text height plus a 3-D border and its inner margin, four pixels a side.
    if (AutoSize() && !Loading())
        SetBoundsQuietly(Left(), Top(), Width(), TextHeight(ShownFont()) + 8);
}

TButton::TButton(TComponent *AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    SetBoundsQuietly(0, 0, 75, 25);
}

TGroupBox::TGroupBox(TComponent *AOwner) : TWinControl(AOwner)
{
    SetParentColor(true);
    SetBoundsQuietly(0, 0, 185, 105);
}
