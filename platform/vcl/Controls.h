// Controls: components with a place on the screen.
#pragma once

#include "Classes.h"
#include "Graphics.h"
#include "Registry.h"
#include "WidgetSetInstance.h"

#include <functional>
#include <memory>
#include <vector>

class TWinControl;

// Of the docking modes, only what the window needs: none, and along the bottom.
enum TAlign { alNone, alBottom };

class TControl : public TComponent {
public:
    explicit TControl(TComponent *AOwner);
    ~TControl() override;

    TWinControl *Parent() const { return FParent; }
    void SetParent(TWinControl *Value);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    // The colour drawn: the parent's while ParentColor is set.
    TColor ShownColor() const;

    TFont *Font() { return &FFont; }
    const TFont *Font() const { return &FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    // The font drawn: the parent's while ParentFont is set.
    const TFont &ShownFont() const;

    const AnsiString &Caption() const { return FText; }
    void SetCaption(const AnsiString &Value) { SetText(Value); }
    virtual AnsiString Text() const { return FText; }
    virtual void SetText(const AnsiString &Value);

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // A short description of the control. With ShowHint it is shown while the
    // pointer rests on the control and screen readers take it as its
    // description; a control without a name of its own (an image) is called by it.
    const AnsiString &Hint() const { return FHint; }
    void SetHint(const AnsiString &Value);
    // What a tooltip shows where the whole hint is more than a tooltip can
    // hold: a shortened form of it, set after SetHint. Empty: the hint itself.
    // Screen readers and copies always get the whole hint.
    const AnsiString &TooltipHint() const { return FTooltipHint.IsEmpty() ? FHint : FTooltipHint; }
    void SetTooltipHint(const AnsiString &Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    // What a copy of the control puts on the clipboard, as plain text. A
    // control with one offers it in its context menu (titled by
    // Application->CopyCaption) and on Ctrl+C while it has the focus; empty:
    // the control offers nothing of its own (an edit field keeps its menu).
    const AnsiString &CopyText() const { return FCopyText; }
    void SetCopyText(const AnsiString &Value) { FCopyText = Value; }
    // Puts CopyText on the clipboard; nothing when there is none.
    void CopyToClipboard() const;
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

    const TNotifyEvent &OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    // Runs OnClick. The widget sets call it through Application->Dispatch,
    // so that an error raised by a click reaches the application's handler.
    virtual void Click();

    // The class's name, factory and published properties; each class gives its own.
    static const TControlClass &StaticClass();
    virtual const TControlClass &ClassType() const { return StaticClass(); }
    // After the whole description is read and scaled.
    virtual void Loaded();
    // Scales position and size by M / D, and an own font.
    virtual void ChangeScale(int M, int D);

    // The window system's side: made late, parent first; then it is told
    // each change.
    TWSHandle *Handle() const { return FHandle.get(); }
    bool HandleAllocated() const { return FHandle != nullptr; }
    virtual void Realise();
    // A window of its own on the desktop (a form), not one inside a parent.
    virtual bool IsTopLevel() const { return false; }
    // Something shown changed: the handle follows.
    virtual void Changed(TWSChange What);

protected:
    // Fits an autosized control to its content; once loaded, through
    // SetBounds, so that the widget set hears of new bounds.
    virtual void AdjustSize() {}
    // Bounds without telling the widget set: for what is not shown yet.
    void SetBoundsQuietly(int ALeft, int ATop, int AWidth, int AHeight);
    void InitAutoSize(bool Value) { FAutoSize = Value; }
    // A description that sets a font also ends ParentFont.
    void FontChanged();

private:
    std::unique_ptr<TWSHandle> FHandle;
    TWinControl *FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TColor FColor = clBtnFace;
    bool FParentColor = false;
    TFont FFont;
    bool FParentFont = true;
    AnsiString FText;
    AnsiString FHint;
    AnsiString FTooltipHint;
    AnsiString FCopyText;
    bool FShowHint = false;
    bool FVisible = true;
    TAlign FAlign = alNone;
    bool FAutoSize = false;
    TNotifyEvent FOnClick;
};

// How wide a shown hint may get on a screen whose free area is `WorkArea`:
// a line of a hint stays on one line unless it is wider than this, and then
// wraps between its words at this width.
int HintWrapWidth(const TRect &WorkArea);

// The lines a tooltip shows for `Hint`, `Width` measuring a line as the
// tooltip draws it. Each line of the hint stays one line unless it alone is
// wider than `WrapWidth`; then it breaks at blanks only, so that no word and
// no path is cut. A line that ends in a command's option or argument or in a
// path (its last word starts with '-' or holds a '/' or '\\') is never
// broken, however wide: it is shown as it would be typed.
std::vector<AnsiString> HintLines(const AnsiString &Hint, int WrapWidth,
                                  const std::function<int(const AnsiString &)> &Width);

class TWinControl : public TControl {
public:
    using TControl::TControl;
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl *Controls(int Index) const { return FControls.at(Index); }

    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    // Whether this control can take the keyboard focus now.
    bool CanFocus() const;
    void SetFocus();
    bool Focused() const;

    // Tab-stop controls below this one, in tab order.
    std::vector<TWinControl *> TabSequence() const;

    static const TControlClass &StaticClass();
    const TControlClass &ClassType() const override { return StaticClass(); }
    void ChangeScale(int M, int D) override;
    void Realise() override;
    // Children that take this control's colour or font follow it.
    void Changed(TWSChange What) override;

private:
    friend class TControl;
    std::vector<TControl *> FControls;
    int FTabOrder = -1;
    bool FTabStop = false;
};
