// The Win32 side of each realised control: one window, kept in step with the
// model; and what the units of the widget set share.
#pragma once

#include "Controls.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One handle class per control class: it knows its window and answers for it.
class TWin32Handle : public TWSHandle {
public:
    explicit TWin32Handle(HWND Wnd) : FWnd(Wnd) {}
    // A window its parent already took down is not destroyed twice.
    ~TWin32Handle() override;

    HWND Wnd() const { return FWnd; }
    // Where the windows of the control's children go.
    virtual HWND ChildParent(const TControl &Child) const;
    // Brings the window in step with what changed in `Control`; a kind of
    // change the handle does not show is ignored.
    virtual void Apply(TControl &Control, TWSChange What);
    // Everything, once, when the window is new.
    void ApplyAll(TControl &Control);
    // What the window shows now, typing included; the model's text unless
    // the user can change it.
    virtual AnsiString ShownText(const TControl &Control) const;
    // The window was clicked (BN_CLICKED, or Enter on it): a button's command.
    virtual void Command(TControl &) {}
    // A control without a window of its own draws itself on its parent's
    // device context; one with a window draws nothing here.
    virtual void PaintOnParent(const TControl &, HDC) const {}
    // Paints the window of a control that draws itself (WM_PAINT); false:
    // the window's class paints it.
    virtual bool Paint(TControl &) { return false; }
    // The answer to a screen reader's WM_GETOBJECT for the client object;
    // 0: the window class's own.
    virtual LRESULT AccessibleObject(const TControl &, WPARAM) { return 0; }

    // The control's background and font, as its window draws them.
    HBRUSH Brush() const { return FBrush; }
    HFONT Font() const { return FFont; }

protected:
    void UpdateBrush(const TControl &Control);
    void UpdateFont(const TControl &Control);

    HWND FWnd;

private:
    HFONT FFont = nullptr;
    HBRUSH FBrush = nullptr;
};

// A control without a window of its own, drawn by its parent (labels, as in
// the classic library) in PaintOnParent: nothing clips its text to its bounds.
class TGraphicHandle : public TWin32Handle {
public:
    explicit TGraphicHandle(HWND Parent) : TWin32Handle(nullptr), FParent(Parent) {}
    void Apply(TControl &Control, TWSChange What) override;

private:
    HWND FParent;
};

// Draws the windowless controls that `Container`'s control holds, each by its handle.
void PaintGraphicControls(HWND Container, HDC Dc);

// The handle of a realised control, or nothing.
TWin32Handle *Win32Handle(const TControl &Control);
// The control a window of ours stands for.
TControl *ControlOf(HWND Wnd);
void BindControl(HWND Wnd, TControl &Control);

COLORREF ToColorRef(TColor Color);
// The free area of the monitor `Frame` is on, or nearest to.
TRect WorkAreaAt(const RECT &Frame);
HFONT MakeFont(const TFont &Font);

// Runs a window procedure's work: no C++ exception crosses into user32.
void Guarded(const std::function<void()> &Work);
// Fills `Wnd`'s client area with its control's background; false when it
// stands for no control of ours.
bool FillBackground(HWND Wnd, HDC Dc);
// What containers answer for their children: clicks and colours.
bool ContainerMessage(HWND Wnd, UINT Message, WPARAM WParam, LPARAM LParam, LRESULT &Result);

// A window class of ours, registered for as long as it lives; Windows
// refusing it is an error that names it.
class TWindowClass {
public:
    explicit TWindowClass(const WNDCLASSEXW &Class);
    ~TWindowClass();
    TWindowClass(const TWindowClass &) = delete;
    TWindowClass &operator=(const TWindowClass &) = delete;

private:
    std::wstring FName;
    HINSTANCE FInstance;
};
using TWindowClasses = std::vector<std::unique_ptr<TWindowClass>>;

// Makes a control's window under `Parent`: one maker per class, registered
// by the unit that holds the class's handle with the window classes it needs.
using TWin32HandleMaker = std::function<std::unique_ptr<TWin32Handle>(TControl &Control, HWND Parent)>;
using TWin32HandleMakers = THandleMakers<TWin32HandleMaker>;
