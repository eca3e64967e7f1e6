/*
 * Gives the standard controls their defaults, published properties and size rules, and provides
 * text wrapping and the label lookup for screen readers. Each StaticClass builds its registry
 * entry once, chained to its base class's, and RegisterStdCtrls adds all four. A label's lines
 * come from WrapText when WordWrap is on, and they set its size when AutoSize is on. An edit's
 * height follows its font. Both skip sizing while the control is loading.
 */
#include "StdCtrls.h"

#include "PropertyReader.h"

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

const TControlClass &TLabel::StaticClass()
{
    // Both loaders set the fields directly, not through the setters, so loading raises no sizing
    // and no change notice.
    static const TControlClass Class{
        "TLabel", &TControl::StaticClass(), MakeControl<TLabel>,
        {
            Property<TLabel>("WordWrap", [](TLabel &c, auto &r, auto &p) { c.FWordWrap = r.Boolean(p); }),
            Property<TLabel>("FocusControl",
                             [](TLabel &c, auto &r, auto &p) {
                                 // The reader runs this later, when it resolves references, so a
                                 // label may name a control described after it.
                                 r.Reference(p, [&c, &r, &p](TComponent *Component) {
                                     c.FFocusControl = dynamic_cast<TWinControl *>(Component);
                                     if (!c.FFocusControl)
                                         r.Fail(p, "a control that can take the focus");
                                 });
                             }),
        }};
    return Class;
}

void TLabel::AdjustSize()
{
    // While loading it returns before FLines is computed, so Lines() keeps its old value until a
    // later call.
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
    // One text height per line: three lines at a text height of 15 give 45. The width is that of
    // the widest line.
    SetBounds(Left(), Top(), widest, WidgetSet().TextHeight(font) * static_cast<int>(FLines.size()));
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
    // Recomputes the font-based height after the base class has rescaled.
    AdjustSize();
}

// Only the height changes: a text height of 13 plus 8 gives 21, the constructor's default height.
void TEdit::AdjustSize()
{
    // Text height plus a 3-D border and its inner margin, four pixels a side.
    if (AutoSize() && !Loading())
        SetBounds(Left(), Top(), Width(), WidgetSet().TextHeight(ShownFont()) + 8);
}

const TControlClass &TEdit::StaticClass()
{
    static const TControlClass Class{"TEdit", &TWinControl::StaticClass(), MakeControl<TEdit>, {}};
    return Class;
}

TButton::TButton(TComponent *AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    SetBoundsQuietly(0, 0, 75, 25);
}

const TControlClass &TButton::StaticClass()
{
    static const TControlClass Class{"TButton", &TWinControl::StaticClass(), MakeControl<TButton>, {}};
    return Class;
}

TGroupBox::TGroupBox(TComponent *AOwner) : TWinControl(AOwner)
{
    SetParentColor(true);
    SetBoundsQuietly(0, 0, 185, 105);
}

const TControlClass &TGroupBox::StaticClass()
{
    static const TControlClass Class{"TGroupBox", &TWinControl::StaticClass(), MakeControl<TGroupBox>, {}};
    return Class;
}

AnsiString TEdit::Text() const
{
    if (HandleAllocated())
        return WidgetSet().HandleText(*this);
    return TControl::Text();
}

const TLabel *LabelOf(const TControl &Control)
{
    // Labels are looked for among the control's owner's components. For controls read from a
    // description, that owner is the form.
    if (TComponent *owner = Control.Owner())
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (auto *label = dynamic_cast<const TLabel *>(owner->Components(i)); label && label->FocusControl() == &Control)
                return label;
    return nullptr;
}

AnsiString AccessibleName(const TControl &Control)
{
    const TLabel *label = LabelOf(Control);
    return label ? label->Caption() : AnsiString();
}

void RegisterStdCtrls(TClassRegistry &Classes)
{
    for (const TControlClass *c : {&TLabel::StaticClass(), &TEdit::StaticClass(), &TButton::StaticClass(),
                                   &TGroupBox::StaticClass()})
        Classes.Register(*c);
}

std::vector<AnsiString> WrapText(const TFont &Font, const AnsiString &Text, int Width)
{
    // One byte is one character in the code page.
    const std::string &text = Text.Bytes();
    auto fits = [&](std::size_t start, std::size_t end) {
        // Measured by the widget set, so the breaks match the widths it draws with.
        return WidgetSet().TextWidth(Font, AnsiString(text.substr(start, end - start))) <= Width;
    };
    std::vector<AnsiString> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.size();
        // Example, at a width that holds five characters: "aa bb cc" does not fit, the blanks at 2
        // and 5 both fit, so the line is "aa bb" and the next one starts at 6 with "cc".
        if (!fits(start, end)) {
            // The last blank up to which the line fits; else the first one.
            std::size_t fit = std::string::npos, blank = text.find(' ', start);
            while (blank != std::string::npos && fits(start, blank)) {
                fit = blank;
                blank = text.find(' ', blank + 1);
            }
            // With no fitting blank the line ends at the first blank, so "abcdefg hi" at that
            // width gives "abcdefg" and then "hi". With no blank at all, the line takes the rest.
            end = fit != std::string::npos ? fit : blank;
            if (end == std::string::npos)
                end = text.size();
        }
        lines.push_back(AnsiString(text.substr(start, end - start)));
        if (end >= text.size())
            break;
        // Skips the one blank that the line broke at.
        start = end + 1;
    }
    return lines;
}
