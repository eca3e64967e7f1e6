// Labels, edit fields, buttons, group boxes, images and the status bar as Win32 windows.
#include "Win32Controls.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "Win32Copy.h"
#include "Win32Dib.h"
#include "Win32Form.h"
#include "Win32Hints.h"
#include "Win32Text.h"

#include <commctrl.h>

#include <vector>

namespace {

constexpr wchar_t ImageClass[] = L"TVclImage";
int NextId = 100;  // control IDs: none is IDOK or IDCANCEL

// Draws the label's lines itself, so they break exactly where the model broke them.
void PaintLabel(HDC dc, const TLabel &label)
{
    TWin32Handle *handle = Win32Handle(label);
    if (!handle || !label.Visible())
        return;
    RECT all{label.Left(), label.Top(), label.Left() + label.Width(), label.Top() + label.Height()};
    FillRect(dc, &all, handle->Brush());
    HGDIOBJ old = SelectObject(dc, handle->Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(label.ShownFont().Color()));
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    int y = label.Top();
    for (const AnsiString &line : label.Lines()) {
        const std::wstring text = ToWide(line);
        RECT place{label.Left(), y, all.right, y + metrics.tmHeight};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        y += metrics.tmHeight;
    }
    SelectObject(dc, old);
}

// The decoded bitmap at the top-left corner, opaque, at its own size.
void PaintImage(HWND wnd, TImage &image)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(wnd, &paint);
    RECT all;
    GetClientRect(wnd, &all);
    if (TWin32Handle *handle = Win32Handle(image))
        FillRect(dc, &all, handle->Brush());
    if (const TBitmap *bitmap = image.BitmapToPaint())
        DrawDib(dc, ToDib(*bitmap));
    EndPaint(wnd, &paint);
}

LRESULT CALLBACK PaintedProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return 1;  // the paint covers everything
    if (message != WM_PAINT)
        return DefWindowProcW(wnd, message, wParam, lParam);
    bool painted = false;
    Guarded([&] {
        if (TControl *control = ControlOf(wnd))
            if (TWin32Handle *handle = Win32Handle(*control))
                painted = handle->Paint(*control);
    });
    return painted ? 0 : DefWindowProcW(wnd, message, wParam, lParam);
}

// Windows of the system's classes (edit fields, buttons, group boxes) are
// subclassed the classic way (Windows XP has no SetWindowSubclass): the
// class's own procedure is kept in a window property.
constexpr wchar_t ClassProcProperty[] = L"TVclClassProc";

LRESULT DefClassProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<WNDPROC>(GetPropW(wnd, ClassProcProperty));
    return proc ? CallWindowProcW(proc, wnd, message, wParam, lParam) : DefWindowProcW(wnd, message, wParam, lParam);
}

void Subclass(HWND wnd, WNDPROC proc)
{
    if (!wnd)
        return;  // not made: the caller says so
    SetPropW(wnd, ClassProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(wnd, GWLP_WNDPROC)));
    SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

// The last message: the class's own procedure takes the window back.
LRESULT LastMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT last = DefClassProc(wnd, message, wParam, lParam);
    RemovePropW(wnd, ClassProcProperty);
    return last;
}

// What screen readers are told of a control, as its handle answers: 0 for
// the class's own answer.
LRESULT AccessibleObjectOf(HWND wnd, WPARAM wParam)
{
    LRESULT object = 0;
    Guarded([&] {
        if (TControl *control = ControlOf(wnd))
            if (TWin32Handle *handle = Win32Handle(*control))
                object = handle->AccessibleObject(*control, wParam);
    });
    return object;
}

// The focus that came by Tab shows the control's hint, for keyboard users.
void ShowHintForTheKeyboard(HWND wnd, bool tabbed)
{
    Guarded([wnd, tabbed] {
        const TControl *control = ControlOf(wnd);
        ShowFocusHint(wnd, tabbed && control && control->ShowHint() ? control->TooltipHint() : AnsiString());
    });
}

// Edit fields and buttons tell their form when they take the focus, and show
// their hint when it came by Tab; a field that a label names answers screen
// readers by that name; a control with a copy offers it.
LRESULT CALLBACK FocusableProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CopyMessage(wnd, message, wParam, lParam))
        return 0;
    if (message == WM_SETFOCUS) {
        Guarded([wnd] { ControlFocused(wnd); });
        ShowHintForTheKeyboard(wnd, TabbedTo(wnd));
    } else if (message == WM_KILLFOCUS) {
        ShowHintForTheKeyboard(wnd, false);
    } else if (message == WM_GETDLGCODE && lParam) {
        const auto *key = reinterpret_cast<const MSG *>(lParam);
        if (key->message == WM_KEYDOWN && key->wParam == VK_TAB)
            NoteTabTo(wnd);
    } else if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        if (const LRESULT object = AccessibleObjectOf(wnd, wParam))
            return object;
    } else if (message == WM_NCDESTROY) {
        return LastMessage(wnd, message, wParam, lParam);
    }
    return DefClassProc(wnd, message, wParam, lParam);
}

// Group boxes hold controls: they answer for their children's clicks and colours.
LRESULT CALLBACK GroupBoxProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    bool handled = false;
    Guarded([&] { handled = ContainerMessage(wnd, message, wParam, lParam, result); });
    if (handled)
        return result;
    if (message == WM_PAINT && !wParam) {
        // The frame and caption, then the labels inside, on one paint's
        // device context: nothing is drawn outside what needs it.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(wnd, &paint);
        DefClassProc(wnd, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        Guarded([&] { PaintGraphicControls(wnd, dc); });
        EndPaint(wnd, &paint);
        return 0;
    }
    // The box takes its parent's white, inside its frame too.
    if (message == WM_ERASEBKGND && FillBackground(wnd, reinterpret_cast<HDC>(wParam)))
        return 1;
    // The panel's copy, on its context menu: the box lets no click through.
    if (CopyMessage(wnd, message, wParam, lParam))
        return 0;
    if (message == WM_RBUTTONUP) {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(wnd, &at);
        SendMessageW(wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(at.x, at.y));
        return 0;
    }
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT)
        if (const LRESULT object = AccessibleObjectOf(wnd, wParam))
            return object;
    // A group box lets the pointer through to its parent; one with a hint
    // takes it, so that its hint shows, but no click and no focus.
    if (message == WM_NCHITTEST) {
        bool hinted = false;
        Guarded([&] {
            if (TControl *control = ControlOf(wnd))
                hinted = control->ShowHint() && !control->Hint().IsEmpty();
        });
        if (hinted)
            return HTCLIENT;
    }
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_LBUTTONUP ||
        message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_MBUTTONDOWN || message == WM_MBUTTONUP)
        return 0;
    if (message == WM_NCDESTROY)
        return LastMessage(wnd, message, wParam, lParam);
    return DefClassProc(wnd, message, wParam, lParam);
}

// A control that screen readers are told of by the name of the label that
// names it and by its shown hint as the description; nothing of its own (0)
// when it has neither.
class TDescribedHandle : public TWin32Handle {
public:
    TDescribedHandle(HWND Wnd, TAccessibility &Accessibility) : TWin32Handle(Wnd), FAccessibility(Accessibility) {}

    LRESULT AccessibleObject(const TControl &Control, WPARAM WParam) override
    {
        const AnsiString name = AccessibleName(Control);
        const AnsiString hint = Control.ShowHint() ? Control.Hint() : AnsiString();
        if (name.IsEmpty() && hint.IsEmpty())
            return 0;
        return FAccessibility.ClientObject(FWnd, WParam, name, hint);
    }

private:
    TAccessibility &FAccessibility;
};

class TStatusBarHandle : public TWin32Handle {
public:
    using TWin32Handle::TWin32Handle;

    void Apply(TControl &Control, TWSChange What) override
    {
        auto &bar = static_cast<TStatusBar &>(Control);
        switch (What) {
        case TWSChange::Text:
            SetParts(bar);
            SetTexts(bar);
            break;
        case TWSChange::Bounds:
            // The bar does not lay out its parts itself when it is resized:
            // the last one reaches the right end and its text stays centred;
            // the grip is drawn afresh where the new right end is.
            TWin32Handle::Apply(Control, What);
            SetParts(bar);
            InvalidateRect(FWnd, nullptr, TRUE);
            break;
        case TWSChange::Color:
            SendMessageW(FWnd, SB_SETBKCOLOR, 0, static_cast<LPARAM>(ToColorRef(bar.ShownColor())));
            break;
        case TWSChange::Font:
            // The system's status-bar font, not the window's.
            if (!bar.UseSystemFont())
                TWin32Handle::Apply(Control, What);
            break;
        default:
            TWin32Handle::Apply(Control, What);
            break;
        }
    }

    void SetParts(const TStatusBar &bar)
    {
        std::vector<int> rights;
        for (const auto &span : bar.PanelSpans())
            rights.push_back(span.second);
        if (!rights.empty())
            rights.back() = -1;  // the last panel reaches the bar's right end
        SendMessageW(FWnd, SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
    }

    void SetTexts(const TStatusBar &bar)
    {
        for (std::size_t i = 0; i < bar.Panels().size(); ++i) {
            const TStatusPanel &panel = bar.Panels()[i];
            // A tab before the text centres it, two put it on the right.
            std::wstring text = panel.Alignment == taCenter ? L"\t"
                                : panel.Alignment == taRightJustify ? L"\t\t" : L"";
            text += ToWide(panel.Text);
            const WPARAM bevel = panel.Bevel == pbNone ? SBT_NOBORDERS : panel.Bevel == pbRaised ? SBT_POPOUT : 0;
            SendMessageW(FWnd, SB_SETTEXTW, i | bevel, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
};

class TEditHandle : public TDescribedHandle {
public:
    using TDescribedHandle::TDescribedHandle;

    void Apply(TControl &Control, TWSChange What) override
    {
        if (What == TWSChange::Text) {
            const std::wstring text = ToWide(Control.TControl::Text());
            if (FromWide(WindowText()) != Control.TControl::Text())
                SetWindowTextW(FWnd, text.c_str());
            return;
        }
        TDescribedHandle::Apply(Control, What);
    }

    AnsiString ShownText(const TControl &) const override { return FromWide(WindowText()); }

    std::wstring WindowText() const
    {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(FWnd)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(FWnd, text.data(), static_cast<int>(text.size()))));
        return text;
    }
};

class TButtonHandle : public TDescribedHandle {
public:
    using TDescribedHandle::TDescribedHandle;

    void Command(TControl &Control) override
    {
        Application->Dispatch([&Control] { Control.Click(); });
    }
};

class TImageHandle : public TWin32Handle {
public:
    using TWin32Handle::TWin32Handle;

    bool Paint(TControl &Control) override
    {
        PaintImage(FWnd, static_cast<TImage &>(Control));
        return true;
    }
};

class TLabelHandle : public TGraphicHandle {
public:
    using TGraphicHandle::TGraphicHandle;

    void PaintOnParent(const TControl &Control, HDC Dc) const override
    {
        PaintLabel(Dc, static_cast<const TLabel &>(Control));
    }
};

HWND Child(const wchar_t *windowClass, DWORD style, DWORD exStyle, HWND parent)
{
    return CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextId++)), GetModuleHandleW(nullptr),
                           nullptr);
}

// The class of windows that a handle paints (images).
void RegisterPaintedClass(TWindowClasses &Classes)
{
    WNDCLASSEXW painted{};
    painted.cbSize = sizeof painted;
    painted.lpfnWndProc = PaintedProc;
    painted.hInstance = GetModuleHandleW(nullptr);
    painted.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    painted.lpszClassName = ImageClass;
    Classes.push_back(std::make_unique<TWindowClass>(painted));
}

// A window made for `Control`, or the error that names it.
std::unique_ptr<TWin32Handle> Bound(std::unique_ptr<TWin32Handle> Handle, TControl &Control)
{
    if (!Handle->Wnd())
        throw Exception("cannot create the window of " + Control.Name().Bytes());
    BindControl(Handle->Wnd(), Control);
    return Handle;
}

}  // namespace

void RegisterWin32Controls(TWindowClasses &Classes, TWin32HandleMakers &Makers, TAccessibility &Accessibility)
{
    RegisterPaintedClass(Classes);
    Makers.Register(TLabel::StaticClass(), [](TControl &, HWND Parent) -> std::unique_ptr<TWin32Handle> {
        return std::make_unique<TLabelHandle>(Parent);
    });
    Makers.Register(TEdit::StaticClass(), [&Accessibility](TControl &Control, HWND Parent) {
        auto handle = std::make_unique<TEditHandle>(
            Child(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, Parent), Accessibility);
        Subclass(handle->Wnd(), FocusableProc);
        return Bound(std::move(handle), Control);
    });
    Makers.Register(TButton::StaticClass(), [&Accessibility](TControl &Control, HWND Parent) {
        auto handle =
            std::make_unique<TButtonHandle>(Child(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, Parent), Accessibility);
        Subclass(handle->Wnd(), FocusableProc);
        return Bound(std::move(handle), Control);
    });
    Makers.Register(TGroupBox::StaticClass(), [&Accessibility](TControl &Control, HWND Parent) {
        auto handle = std::make_unique<TDescribedHandle>(
            Child(L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, Parent), Accessibility);
        Subclass(handle->Wnd(), GroupBoxProc);
        return Bound(std::move(handle), Control);
    });
    Makers.Register(TImage::StaticClass(), [](TControl &Control, HWND Parent) {
        return Bound(std::make_unique<TImageHandle>(Child(ImageClass, 0, 0, Parent)), Control);
    });
    Makers.Register(TStatusBar::StaticClass(), [](TControl &Control, HWND Parent) {
        auto &bar = static_cast<TStatusBar &>(Control);
        const DWORD grip = bar.SizeGrip() ? SBARS_SIZEGRIP : 0;
        auto handle = std::make_unique<TStatusBarHandle>(
            Child(STATUSCLASSNAMEW, grip | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0, Parent));
        if (bar.UseSystemFont()) {
            NONCLIENTMETRICSW metrics{};
            metrics.cbSize = sizeof metrics;
            if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
                static HFONT statusFont = CreateFontIndirectW(&metrics.lfStatusFont);
                SendMessageW(handle->Wnd(), WM_SETFONT, reinterpret_cast<WPARAM>(statusFont), FALSE);
            }
        }
        return Bound(std::move(handle), Control);
    });
}
