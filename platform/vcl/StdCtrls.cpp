#include "StdCtrls.h"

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
    Changed(TWSChange::Text);
}

void TLabel::SetFocusControl(TWinControl *Value)
{
    FFocusControl = Value;
    Changed(TWSChange::Text);
}

bool TLabel::ReadProperty(TReader &Reader, const TFormProperty &Property)
{
    if (Property.Name == "WordWrap")
        FWordWrap = Reader.Boolean(Property);
    else if (Property.Name == "FocusControl")
        Reader.Reference(Property, [this, &Reader, &Property](TComponent *Component) {
            FFocusControl = dynamic_cast<TWinControl *>(Component);
            if (!FFocusControl)
                Reader.Fail(Property, "a control that can take the focus");
        });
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
        widest = std::max(widest, WidgetSet().TextWidth(font, line));
    SetBoundsQuietly(Left(), Top(), widest,
                     WidgetSet().TextHeight(font) * static_cast<int>(FLines.size()));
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
        SetBoundsQuietly(Left(), Top(), Width(), WidgetSet().TextHeight(ShownFont()) + 8);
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

AnsiString TEdit::Text() const
{
    if (HandleAllocated())
        return WidgetSet().HandleText(*this);
    return TControl::Text();
}

void TEdit::SetText(const AnsiString &Value)
{
    // Also replaces whatever the user typed: the handle follows the model.
    TControl::SetText(Value);
}

std::vector<AnsiString> WrapText(const TFont &Font, const AnsiString &Text, int Width)
{
    // One byte is one character in the code page.
    const std::string &text = Text.Bytes();
    auto fits = [&](std::size_t start, std::size_t end) {
        return WidgetSet().TextWidth(Font, AnsiString(text.substr(start, end - start))) <= Width;
    };
    std::vector<AnsiString> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.size();
        if (!fits(start, end)) {
            // The last blank up to which the line fits; else the first one.
            std::size_t fit = std::string::npos, blank = text.find(' ', start);
            while (blank != std::string::npos && fits(start, blank)) {
                fit = blank;
                blank = text.find(' ', blank + 1);
            }
            end = fit != std::string::npos ? fit : blank;
            if (end == std::string::npos)
                end = text.size();
        }
        lines.push_back(AnsiString(text.substr(start, end - start)));
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return lines;
}
