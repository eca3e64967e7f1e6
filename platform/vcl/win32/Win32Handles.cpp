/*
 * Keeps each realised control's Win32 window in step with its model. A handle owns the window, its
 * brush and its font, and Apply turns each kind of model change into the Win32 call that shows it.
 * A window finds its control through its GWLP_USERDATA slot, which BindControl sets, and a control
 * finds its handle through Win32Handle. ControlOf, FillBackground and ContainerMessage use that
 * pair to answer messages for our windows. A windowless control redraws by invalidating its
 * parent, which paints it through PaintGraphicControls.
 */
#include "Win32Handles.h"

#include "Forms.h"
#include "Win32Hints.h"
#include "Win32Text.h"

#include <array>
#include <cstdio>

TWindowClass::TWindowClass(const WNDCLASSEXW &Class) : FName(Class.lpszClassName), FInstance(Class.hInstance)
{
    if (!RegisterClassExW(&Class)) {
        // The error is read at once, before the string building below can overwrite it.
        const DWORD Error = GetLastError();
        throw Exception(Win32Failure("cannot register the window class " + FromWide(FName).Bytes(), Error));
    }
}

TWindowClass::~TWindowClass() { UnregisterClassW(FName.c_str(), FInstance); }

TWin32Handle::~TWin32Handle()
{
    if (IsWindow(FWnd))
        DestroyWindow(FWnd);
    if (FFont)
        DeleteObject(FFont);
    if (FBrush)
        DeleteObject(FBrush);
}

HWND TWin32Handle::ChildParent(const TControl &) const { return FWnd; }

// The qualified call takes TControl's own text and skips any override of Text in the control's
// class.
AnsiString TWin32Handle::ShownText(const TControl &Control) const { return Control.TControl::Text(); }

void TWin32Handle::Apply(TControl &Control, TWSChange What)
{
    switch (What) {
    case TWSChange::Bounds:
        SetWindowPos(FWnd, nullptr, Control.Left(), Control.Top(), Control.Width(), Control.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    case TWSChange::Text:
        SetWindowTextW(FWnd, ToWide(Control.TControl::Text()).c_str());
        InvalidateRect(FWnd, nullptr, TRUE);
        break;
    case TWSChange::Color:
        UpdateBrush(Control);
        InvalidateRect(FWnd, nullptr, TRUE);
        break;
    case TWSChange::Font:
        UpdateFont(Control);
        // The window only borrows FFont, so the handle keeps it and deletes it when it is replaced
        // or destroyed.
        SendMessageW(FWnd, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
        InvalidateRect(FWnd, nullptr, TRUE);
        break;
    case TWSChange::Visible:
        ShowWindow(FWnd, Control.Visible() ? SW_SHOWNA : SW_HIDE);
        break;
    case TWSChange::Hint:
        // The tooltip may show a shortened form; screen readers get the whole
        // hint as the description when they ask (WM_GETOBJECT).
        SetHint(FWnd, Control.ShowHint() ? Control.TooltipHint() : AnsiString());
        break;
    default:
        break;
    }
}

void TWin32Handle::ApplyAll(TControl &Control)
{
    UpdateBrush(Control);
    UpdateFont(Control);
    for (TWSChange what : std::array{TWSChange::Font, TWSChange::Color, TWSChange::Text, TWSChange::Bounds,
                                     TWSChange::Visible, TWSChange::Hint})
        Apply(Control, what);
}

void TWin32Handle::UpdateBrush(const TControl &Control)
{
    if (FBrush)
        DeleteObject(FBrush);
    // A system colour is resolved when the brush is made, so a later change of the system scheme
    // shows only after the next Color change.
    FBrush = CreateSolidBrush(ToColorRef(Control.ShownColor()));
}

void TWin32Handle::UpdateFont(const TControl &Control)
{
    if (FFont)
        DeleteObject(FFont);
    FFont = MakeFont(Control.ShownFont());
}

void TGraphicHandle::Apply(TControl &Control, TWSChange What)
{
    // There is no window of its own (FWnd is null). Every change, Bounds and Text included,
    // invalidates the whole parent, so both the old place and the new one are repainted.
    if (What == TWSChange::Color)
        UpdateBrush(Control);
    else if (What == TWSChange::Font)
        UpdateFont(Control);
    InvalidateRect(FParent, nullptr, TRUE);
}

void PaintGraphicControls(HWND Container, HDC Dc)
{
    // A window that stands for no control, or for one that holds no children, paints nothing.
    auto *container = dynamic_cast<TWinControl *>(ControlOf(Container));
    if (!container)
        return;
    for (int i = 0; i < container->ControlCount(); ++i)
        if (const TWin32Handle *handle = Win32Handle(*container->Controls(i)))
            handle->PaintOnParent(*container->Controls(i), Dc);
}

// The cast relies on every handle of this widget set being a TWin32Handle, as CreateHandle makes
// them. A null handle stays null.
TWin32Handle *Win32Handle(const TControl &Control) { return static_cast<TWin32Handle *>(Control.Handle()); }

// A window that was never bound has 0 in GWLP_USERDATA, which gives null.
TControl *ControlOf(HWND Wnd) { return reinterpret_cast<TControl *>(GetWindowLongPtrW(Wnd, GWLP_USERDATA)); }

void BindControl(HWND Wnd, TControl &Control)
{
    SetWindowLongPtrW(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Control));
}

TRect WorkAreaAt(const RECT &Frame)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT work{};
    // A frame off every monitor takes the nearest one. If the monitor's info cannot be had, the
    // primary work area from SPI_GETWORKAREA is used.
    if (GetMonitorInfoW(MonitorFromRect(&Frame, MONITOR_DEFAULTTONEAREST), &monitor))
        work = monitor.rcWork;
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return TRect{work.left, work.top, work.right, work.bottom};
}

COLORREF ToColorRef(TColor Color)
{
    auto value = static_cast<std::uint32_t>(Color);
    // System colours are the system's own: Windows' scheme is the window's.
    if (value & 0x80000000u)
        return GetSysColor(static_cast<int>(value & 0xFF));
    // Otherwise the low 24 bits pass through unchanged as the COLORREF.
    return static_cast<COLORREF>(value & 0xFFFFFF);
}

HFONT MakeFont(const TFont &Font)
{
    const std::wstring face = ToWide(Font.Name());
    // Width 0 lets GDI pick the width for the height. The caller owns the returned HFONT and must
    // delete it.
    return CreateFontW(Font.Height(), 0, 0, 0, Font.Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL,
                       Font.Style().Contains(fsItalic), Font.Style().Contains(fsUnderline),
                       Font.Style().Contains(fsStrikeOut), static_cast<BYTE>(Font.Charset()),
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

void Guarded(const std::function<void()> &Work)
{
    try {
        Work();
    } catch (const std::exception &error) {
        Application->HandleException(Application, error);
    } catch (...) {
        // Other exceptions get only this line, and the rest of the work is dropped.
        std::fprintf(stderr, "an unknown error in a window procedure\n");
    }
}

bool FillBackground(HWND Wnd, HDC Dc)
{
    TControl *control = ControlOf(Wnd);
    TWin32Handle *handle = control ? Win32Handle(*control) : nullptr;
    // False lets the caller fall back to the default erase.
    if (!handle)
        return false;
    RECT all;
    GetClientRect(Wnd, &all);
    FillRect(Dc, &all, handle->Brush());
    return true;
}

bool ContainerMessage(HWND, UINT Message, WPARAM WParam, LPARAM LParam, LRESULT &Result)
{
    switch (Message) {
    case WM_COMMAND: {
        // A button's click, whether by mouse, Space, or Enter through the
        // dialog manager (which sends it to the form). Enter in a field
        // (IDOK) and Esc (IDCANCEL) do nothing: no button is a default one.
        auto *button = reinterpret_cast<HWND>(LParam);
        // Enter reaches the dialog manager's IDOK when no button is the
        // default one: it clicks the button that has the focus, if any.
        if (LOWORD(WParam) == IDOK && HIWORD(WParam) == BN_CLICKED)
            button = GetFocus();
        // Any other notification, or IDOK while nothing has the focus, is left to the caller.
        if (HIWORD(WParam) != BN_CLICKED || !button)
            return false;
        // A click from a window that is not ours, or that has no handle, is still answered but
        // does nothing.
        if (TControl *control = ControlOf(button))
            if (TWin32Handle *handle = Win32Handle(*control))
                handle->Command(*control);
        Result = 0;
        return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        TControl *control = ControlOf(reinterpret_cast<HWND>(LParam));
        TWin32Handle *handle = control ? Win32Handle(*control) : nullptr;
        if (!handle)
            return false;
        auto dc = reinterpret_cast<HDC>(WParam);
        SetBkColor(dc, ToColorRef(control->ShownColor()));
        SetTextColor(dc, ToColorRef(control->ShownFont().Color()));
        // The handle keeps owning the brush: the child paints with it after this returns.
        Result = reinterpret_cast<LRESULT>(handle->Brush());
        return true;
    }
    default:
        return false;
    }
}
