/*
 * Base controls. TControl keeps position, size, text, colour, font, hint and visibility, and its
 * setters reach the widget set through Changed only once a handle exists, so a control can be set
 * up fully before Realise creates its handle. TWinControl keeps the list of children that
 * SetParent maintains. It realises and scales that list after itself, passes colour and font
 * changes on to children that inherit them, and builds the tab sequence. HintLines splits hint
 * text into display lines.
 */
#include "Controls.h"

#include "PropertyReader.h"

#include <algorithm>

TControl::TControl(TComponent *AOwner) : TComponent(AOwner)
{
    // Any change made through the font's setters runs FontChanged, which makes the font the
    // control's own, resizes and notifies.
    FFont.OnChange = [this] { FontChanged(); };
}

TControl::~TControl()
{
    // Children's handles go before ours.
    DestroyComponents();
    // Leaving the parent removes this control from the parent's FControls, so the parent keeps no
    // pointer to it; the handle goes last.
    SetParent(nullptr);
    FHandle.reset();
}

void TControl::Click()
{
    if (FOnClick)
        FOnClick(this);
}

void TControl::Realise()
{
    // Realising a control that already has a handle does nothing.
    if (FHandle)
        return;
    if (!FParent && !IsTopLevel())
        throw Exception(Name().Bytes() + " has no parent window to be shown in");
    // Parents are realised first, up the chain, so each handle is created inside an existing
    // parent handle.
    if (FParent && !FParent->HandleAllocated())
        FParent->Realise();
    FHandle = WidgetSet().CreateHandle(*this);
}

void TControl::Changed(TWSChange What)
{
    if (FHandle)
        WidgetSet().Changed(*this, What);
}

void TControl::SetParent(TWinControl *Value)
{
    // Returning on the same parent also keeps a control from being listed twice in FControls.
    if (FParent == Value)
        return;
    if (FParent) {
        auto &list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FParent = Value;
    if (FParent)
        FParent->FControls.push_back(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // An unchanged rectangle sends no notice.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    SetBoundsQuietly(ALeft, ATop, AWidth, AHeight);
    Changed(TWSChange::Bounds);
}

void TControl::SetBoundsQuietly(int ALeft, int ATop, int AWidth, int AHeight)
{
    FLeft = ALeft;
    FTop = ATop;
    // Sizes below 0 become 0; positions may be negative.
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
}

void TControl::SetColor(TColor Value)
{
    FColor = Value;
    // Setting an explicit colour ends inheritance from the parent.
    FParentColor = false;
    Changed(TWSChange::Color);
}

void TControl::SetParentColor(bool Value)
{
    FParentColor = Value;
    Changed(TWSChange::Color);
}

TColor TControl::ShownColor() const
{
    // Walks up through the parents while each inherits; a control with no parent uses its own
    // colour even when ParentColor is set.
    return FParentColor && FParent ? FParent->ShownColor() : FColor;
}

void TControl::SetParentFont(bool Value)
{
    FParentFont = Value;
    AdjustSize();
    Changed(TWSChange::Font);
}

const TFont &TControl::ShownFont() const
{
    return FParentFont && FParent ? FParent->ShownFont() : FFont;
}

void TControl::FontChanged()
{
    FParentFont = false;
    AdjustSize();
    Changed(TWSChange::Font);
}

void TControl::SetText(const AnsiString &Value)
{
    FText = Value;
    AdjustSize();
    Changed(TWSChange::Text);
}

void TControl::SetVisible(bool Value)
{
    FVisible = Value;
    Changed(TWSChange::Visible);
}

void TControl::SetHint(const AnsiString &Value)
{
    if (Value == FHint)
        return;
    FHint = Value;
    // A new hint clears the tooltip hint, so a tooltip hint must be set again after SetHint.
    FTooltipHint = AnsiString();
    Changed(TWSChange::Hint);
}

void TControl::SetTooltipHint(const AnsiString &Value)
{
    if (Value == FTooltipHint)
        return;
    FTooltipHint = Value;
    Changed(TWSChange::Hint);
}

void TControl::CopyToClipboard() const
{
    // An empty copy text leaves the clipboard as it is.
    if (!FCopyText.IsEmpty())
        WidgetSet().SetClipboardText(FCopyText);
}

void TControl::SetShowHint(bool Value)
{
    FShowHint = Value;
    Changed(TWSChange::Hint);
}

void TControl::SetAlign(TAlign Value)
{
    FAlign = Value;
    Changed(TWSChange::Bounds);
}

void TControl::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    AdjustSize();
    Changed(TWSChange::Bounds);
}


const TControlClass &TControl::StaticClass()
{
    // Loaders write fields directly and send no notice, except Color. Color goes through SetColor,
    // which clears ParentColor, so order matters: ParentColor = True before Color is undone, after
    // Color it holds.
    static const TControlClass Class{
        "TControl", nullptr, nullptr,
        {
            Property<TControl>("Left", [](TControl &c, auto &r, auto &p) { c.FLeft = r.Integer(p); }),
            Property<TControl>("Top", [](TControl &c, auto &r, auto &p) { c.FTop = r.Integer(p); }),
            Property<TControl>("Width", [](TControl &c, auto &r, auto &p) { c.FWidth = r.Integer(p); }),
            Property<TControl>("Height", [](TControl &c, auto &r, auto &p) { c.FHeight = r.Integer(p); }),
            Property<TControl>("Caption", [](TControl &c, auto &r, auto &p) { c.FText = r.String(p); }),
            Property<TControl>("Text", [](TControl &c, auto &r, auto &p) { c.FText = r.String(p); }),
            Property<TControl>("Hint", [](TControl &c, auto &r, auto &p) { c.FHint = r.String(p); }),
            Property<TControl>("ShowHint", [](TControl &c, auto &r, auto &p) { c.FShowHint = r.Boolean(p); }),
            Property<TControl>("Color", [](TControl &c, auto &r, auto &p) { c.SetColor(r.Color(p)); }),
            Property<TControl>("ParentColor", [](TControl &c, auto &r, auto &p) { c.FParentColor = r.Boolean(p); }),
            Property<TControl>("ParentFont", [](TControl &c, auto &r, auto &p) { c.FParentFont = r.Boolean(p); }),
            Property<TControl>("Visible", [](TControl &c, auto &r, auto &p) { c.FVisible = r.Boolean(p); }),
            Property<TControl>("AutoSize", [](TControl &c, auto &r, auto &p) { c.FAutoSize = r.Boolean(p); }),
            Property<TControl>("Align",
                               [](TControl &c, TPropertyReader &r, const TFormProperty &p) {
                                   // Only alNone and alBottom are accepted here.
                                   c.FAlign = r.Enum<TAlign>(p, {{"alNone", alNone}, {"alBottom", alBottom}});
                               }),
            Property<TControl>("OnClick", [](TControl &c, auto &r, auto &p) { c.FOnClick = r.Event(p); }),
            Property<TControl>("Font.Name", [](TControl &c, auto &r, auto &p) { c.FFont.SetName(r.String(p)); }),
            Property<TControl>("Font.Height", [](TControl &c, auto &r, auto &p) { c.FFont.SetHeight(r.Integer(p)); }),
            Property<TControl>("Font.Color", [](TControl &c, auto &r, auto &p) { c.FFont.SetColor(r.Color(p)); }),
            Property<TControl>("Font.Charset",
                               [](TControl &c, TPropertyReader &r, const TFormProperty &p) {
                                   c.FFont.SetCharset(r.Enum<int>(
                                       p, {{"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}}));
                               }),
            Property<TControl>("Font.Style", [](TControl &c, auto &r, auto &p) { c.FFont.SetStyle(r.FontStyles(p)); }),
        }};
    return Class;
}

// The loaders skip AdjustSize, so size is fitted once, after all properties are read.
void TControl::Loaded() { AdjustSize(); }

// A work area 1920 wide gives 1728.
int HintWrapWidth(const TRect &WorkArea) { return WorkArea.Width() * 9 / 10; }

namespace {

// A command ends in an option or an argument, a path in its last part: a
// last word that starts with '-' or holds a '/' or '\\'. Such a line is
// shown as it would be typed.
bool EndsInACommandOrPath(const std::string &Line)
{
    // An empty or all-blank line has no last word.
    const std::size_t end = Line.find_last_not_of(' ');
    if (end == std::string::npos)
        return false;
    // Trailing blanks are skipped before the last word is looked for: "type wine --version "
    // yields "--version" and counts, as "see /dev/ttyS0" does, while "done." does not.
    const std::size_t blank = Line.rfind(' ', end);
    const std::size_t first = blank == std::string::npos ? 0 : blank + 1;
    const std::string word = Line.substr(first, end + 1 - first);
    return word.front() == '-' || word.find_first_of("/\\") != std::string::npos;
}

// `Line` broken at its blanks into pieces no wider than `WrapWidth`; a
// word wider than that on its own stays whole.
void BreakAtBlanks(const std::string &Line, int WrapWidth, const std::function<int(const AnsiString &)> &Width,
                   std::vector<AnsiString> &Lines)
{
    // Words join the current line while the joined text fits. On overflow the line is emitted and
    // the word starts the next one, and the first word of a line is always taken, however wide.
    // Measuring in characters with WrapWidth 10, "aaa bbb ccc" gives "aaa bbb" and "ccc". Runs of
    // blanks give empty words, which keep their blanks.
    std::string shown;
    std::size_t start = 0;
    // The loop runs until start passes the end, so the text after the last blank is always taken
    // as a word.
    while (start <= Line.size()) {
        std::size_t end = Line.find(' ', start);
        if (end == std::string::npos)
            end = Line.size();
        const std::string word = Line.substr(start, end - start);
        const std::string longer = shown.empty() ? word : shown + " " + word;
        if (!shown.empty() && Width(AnsiString(longer)) > WrapWidth) {
            Lines.emplace_back(shown);
            shown = word;
        } else {
            shown = longer;
        }
        start = end + 1;
    }
    Lines.emplace_back(shown);
}

}  // namespace

// Lines are split at '\n'. A line that fits, or that ends in a command or path, stays whole; the
// others are broken at blanks. An empty hint gives one empty line, and a hint ending in '\n' gives
// a last empty line.
std::vector<AnsiString> HintLines(const AnsiString &Hint, int WrapWidth,
                                  const std::function<int(const AnsiString &)> &Width)
{
    std::vector<AnsiString> lines;
    const std::string &text = Hint.Bytes();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (!EndsInACommandOrPath(line) && Width(AnsiString(line)) > WrapWidth)
            BreakAtBlanks(line, WrapWidth, Width, lines);
        else
            lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

void TControl::ChangeScale(int M, int D)
{
    // With M=120 and D=96, a width of 200 becomes 250. The font height is scaled only for a font
    // of the control's own, since an inherited font follows its scaled parent.
    SetBoundsQuietly(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D),
                     MulDiv(FHeight, M, D));
    if (!FParentFont)
        FFont.SetHeight(MulDiv(FFont.Height(), M, D));
}

TWinControl::~TWinControl()
{
    // Controls parented here but owned elsewhere lose their parent, not their life.
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
}

const TControlClass &TWinControl::StaticClass()
{
    static const TControlClass Class{
        "TWinControl", &TControl::StaticClass(), nullptr,
        {
            Property<TWinControl>("TabOrder", [](TWinControl &c, auto &r, auto &p) { c.FTabOrder = r.Integer(p); }),
            Property<TWinControl>("TabStop", [](TWinControl &c, auto &r, auto &p) { c.FTabStop = r.Boolean(p); }),
        }};
    return Class;
}

void TWinControl::Realise()
{
    // Own handle before the children's, matching the parent-first rule of TControl::Realise.
    TControl::Realise();
    for (TControl *control : FControls)
        control->Realise();
}

void TWinControl::Changed(TWSChange What)
{
    TControl::Changed(What);
    // Only colour and font cascade, and only to children that inherit them.
    if (What != TWSChange::Color && What != TWSChange::Font)
        return;
    for (TControl *control : FControls)
        if (What == TWSChange::Color ? control->ParentColor() : control->ParentFont())
            control->Changed(What);
}

// Before a handle exists, CanFocus and Focused are false and SetFocus does nothing.
bool TWinControl::CanFocus() const { return HandleAllocated() && WidgetSet().CanFocus(*this); }

void TWinControl::SetFocus()
{
    if (HandleAllocated())
        WidgetSet().SetFocus(*this);
}

bool TWinControl::Focused() const { return HandleAllocated() && WidgetSet().Focused(*this); }

void TWinControl::ChangeScale(int M, int D)
{
    TControl::ChangeScale(M, D);
    // Children are scaled as well, each through its own ChangeScale; a status bar keeps its size.
    for (TControl *control : FControls)
        control->ChangeScale(M, D);
}

std::vector<TWinControl *> TWinControl::TabSequence() const
{
    std::vector<TWinControl *> children;
    for (TControl *control : FControls)
        if (auto *win = dynamic_cast<TWinControl *>(control))
            children.push_back(win);
    // Unset tab orders go last, in the order of creation.
    std::stable_sort(children.begin(), children.end(), [](TWinControl *a, TWinControl *b) {
        // A negative tab order becomes a very large unsigned value and sorts after every set one;
        // the stable sort keeps creation order among equal orders.
        unsigned ka = static_cast<unsigned>(a->FTabOrder);
        unsigned kb = static_cast<unsigned>(b->FTabOrder);
        return ka < kb;
    });
    std::vector<TWinControl *> sequence;
    for (TWinControl *child : children) {
        // A hidden child is left out together with everything inside it. A child without TabStop
        // still adds its visible descendants, right where it would have stood.
        if (!child->Visible())
            continue;
        if (child->FTabStop)
            sequence.push_back(child);
        std::vector<TWinControl *> inner = child->TabSequence();
        sequence.insert(sequence.end(), inner.begin(), inner.end());
    }
    return sequence;
}
