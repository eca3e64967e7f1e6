// A form as a Win32 top-level window. Its client area holds a canvas with the
// content, moved by the scroll bars, and the bottom-docked controls, which
// stay in view; the scroll range covers the content, and the client area
// less the docked controls is its page.
#include "Win32Form.h"

#include "Forms.h"
#include "Win32Text.h"

#include <algorithm>
#include <optional>

namespace {

constexpr wchar_t FormClass[] = L"TVclForm";
constexpr wchar_t CanvasClass[] = L"TVclCanvas";
constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN;

class TFormHandle : public TWin32Handle {
public:
    TFormHandle(HWND wnd, HWND canvas) : TWin32Handle(wnd), FCanvas(canvas) {}

    HWND Canvas() const { return FCanvas; }

    HWND ChildParent(const TControl &Child) const override
    {
        return Child.Align() == alBottom ? FWnd : FCanvas;
    }

    // The control that had the focus last, to have it again when the form is active.
    HWND Focused() const { return IsWindow(FFocused) ? FFocused : nullptr; }
    void SetFocused(HWND Control) { FFocused = Control; }
    // Wheel turns not yet scrolled: fine wheels send less than a notch at a time.
    int &WheelRest() { return FWheelRest; }

    // Set while the form is being arranged, whatever ends it.
    bool Arranging() const { return FArranging; }
    class TArranging {
    public:
        explicit TArranging(TFormHandle &Handle) : FHandle(Handle) { FHandle.FArranging = true; }
        ~TArranging() { FHandle.FArranging = false; }
        TArranging(const TArranging &) = delete;
        TArranging &operator=(const TArranging &) = delete;

    private:
        TFormHandle &FHandle;
    };

    void Apply(TControl &Control, TWSChange What) override
    {
        auto &form = static_cast<TForm &>(Control);
        switch (What) {
        case TWSChange::Text:
            SetWindowTextW(FWnd, ToWide(form.Caption()).c_str());
            break;
        case TWSChange::Color:
            UpdateBrush(form);
            InvalidateRect(FWnd, nullptr, TRUE);
            InvalidateRect(FCanvas, nullptr, TRUE);
            break;
        case TWSChange::Bounds:
            // The window's place and size are the user's once it is shown.
            ArrangeForm(form);
            break;
        case TWSChange::Font:
            UpdateFont(form);
            break;
        case TWSChange::Visible:
            InvalidateRect(FWnd, nullptr, TRUE);
            break;
        default:
            break;  // the window shows no hint of its own
        }
    }

private:
    HWND FCanvas;
    HWND FFocused = nullptr;
    int FWheelRest = 0;
    bool FArranging = false;
};

TForm *FormOf(HWND wnd) { return dynamic_cast<TForm *>(ControlOf(wnd)); }

TFormHandle *FormHandleOf(HWND wnd)
{
    TForm *form = FormOf(wnd);
    return form ? static_cast<TFormHandle *>(Win32Handle(*form)) : nullptr;
}

constexpr int LineStep = 16;  // pixels a scroll bar arrow moves

// Sets the scroll position and tells what it became (the range limits it).
int ScrollToPosition(HWND wnd, int bar, int position)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(wnd, bar, &info, TRUE);
    return GetScrollPos(wnd, bar);
}

int ScrollTo(HWND wnd, int bar, int request)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(wnd, bar, &info);
    int position = info.nPos;
    switch (request) {
    case SB_LINEUP: position -= LineStep; break;
    case SB_LINEDOWN: position += LineStep; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = info.nMax; break;
    default: break;
    }
    return ScrollToPosition(wnd, bar, position);
}

void MoveCanvas(HWND wnd)
{
    TForm *form = FormOf(wnd);
    auto *handle = form ? static_cast<TFormHandle *>(Win32Handle(*form)) : nullptr;
    if (!handle)
        return;
    RECT client;
    GetClientRect(wnd, &client);
    const int docked = form->DockedHeight();
    const int width = std::max<int>(client.right, form->ScrollWidth());
    const int height = std::max<int>(client.bottom - docked, form->ScrollHeight() - docked);
    SetWindowPos(handle->Canvas(), HWND_BOTTOM, -GetScrollPos(wnd, SB_HORZ), -GetScrollPos(wnd, SB_VERT), width,
                 height, SWP_NOACTIVATE);
}

// The wheel scrolls by whole notches (WHEEL_DELTA), each as many lines as
// the system's setting says; what is left of a fine wheel's turn waits for
// the next. The vertical bar if there is one, else the horizontal.
void TurnWheel(HWND wnd, TFormHandle &handle, int delta)
{
    const bool vertical = (GetWindowLongW(wnd, GWL_STYLE) & WS_VSCROLL) != 0;
    const int bar = vertical ? SB_VERT : SB_HORZ;
    int &rest = handle.WheelRest();
    rest += delta;
    const int notches = rest / WHEEL_DELTA;
    rest -= notches * WHEEL_DELTA;
    if (notches == 0)
        return;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE | SIF_POS;
    GetScrollInfo(wnd, bar, &info);
    const int step = lines == WHEEL_PAGESCROLL ? static_cast<int>(info.nPage) : static_cast<int>(lines) * LineStep;
    // Turning away from oneself (a positive delta) scrolls up or left.
    ScrollToPosition(wnd, bar, info.nPos - notches * step);
    MoveCanvas(wnd);
}

// Scrolls as little as brings the control wholly into the page, its
// top-left corner first when it is larger than the page.
void ScrollInView(HWND wnd, HWND control)
{
    TForm *form = FormOf(wnd);
    if (!form || GetParent(control) == wnd)
        return;  // docked controls never scroll
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, wnd, reinterpret_cast<POINT *>(&place), 2);
    RECT client;
    GetClientRect(wnd, &client);
    const int pageWidth = client.right;
    const int pageHeight = client.bottom - form->DockedHeight();
    struct Axis {
        int bar, low, high, page;
    };
    for (const Axis &axis : {Axis{SB_HORZ, place.left, place.right, pageWidth},
                             Axis{SB_VERT, place.top, place.bottom, pageHeight}}) {
        int shift = 0;
        if (axis.low < 0)
            shift = axis.low;
        else if (axis.high > axis.page)
            shift = std::min(axis.high - axis.page, axis.low);
        if (shift != 0)
            ScrollToPosition(wnd, axis.bar, GetScrollPos(wnd, axis.bar) + shift);
    }
    MoveCanvas(wnd);
}

// The form's own messages, one handler each: what the message's answer is
// when the form handled it, nothing to leave it to DefWindowProc.
using TAnswer = std::optional<LRESULT>;

TAnswer OnSize(HWND wnd, TForm &form, WPARAM wParam)
{
    // The main form minimised on its own (another program's ShowWindow): the
    // application minimises instead, and takes it along.
    if (wParam == SIZE_MINIMIZED && Application->MainForm() == &form) {
        if (HWND owner = GetWindow(wnd, GW_OWNER); owner && !IsIconic(owner))
            ShowWindow(owner, SW_MINIMIZE);
    } else {
        ArrangeForm(form);
    }
    return 0;
}

TAnswer OnScroll(HWND wnd, int bar, WPARAM wParam)
{
    ScrollTo(wnd, bar, LOWORD(wParam));
    MoveCanvas(wnd);
    return 0;
}

TAnswer OnMouseWheel(HWND wnd, TForm &form, WPARAM wParam)
{
    TurnWheel(wnd, *static_cast<TFormHandle *>(Win32Handle(form)), GET_WHEEL_DELTA_WPARAM(wParam));
    return 0;
}

// The control that had the focus gets it back, not the form itself.
TAnswer OnFocusBack(HWND wnd)
{
    return RestoreFocus(wnd) ? TAnswer(0) : std::nullopt;
}

TAnswer OnActivate(HWND wnd, WPARAM wParam)
{
    // Active again: another window closed, a message box went.
    if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
        return OnFocusBack(wnd);
    return std::nullopt;
}

TAnswer OnSysCommand(HWND wnd, TForm &form, WPARAM wParam)
{
    // The main form minimises with the application: its window is the one
    // in the taskbar, and takes the form along.
    if ((wParam & 0xFFF0) == SC_MINIMIZE && Application->MainForm() == &form) {
        ShowWindow(GetWindow(wnd, GW_OWNER), SW_MINIMIZE);
        return 0;
    }
    return std::nullopt;
}

TAnswer OnDestroy(HWND wnd, TForm &form)
{
    if (Application->MainForm() == &form)
        ShowWindow(GetWindow(wnd, GW_OWNER), SW_HIDE);
    return std::nullopt;
}

TAnswer OnEraseBackground(HWND wnd, WPARAM wParam)
{
    return FillBackground(wnd, reinterpret_cast<HDC>(wParam)) ? TAnswer(1) : std::nullopt;
}

TAnswer OnClose(TForm &form)
{
    // The window goes with the form, when the application ends.
    Application->Dispatch([&form] { form.WindowClosed(); });
    return 0;
}

TAnswer FormMessage(HWND wnd, TForm &form, UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_SIZE: return OnSize(wnd, form, wParam);
    case WM_HSCROLL: return OnScroll(wnd, SB_HORZ, wParam);
    case WM_VSCROLL: return OnScroll(wnd, SB_VERT, wParam);
    case WM_MOUSEWHEEL: return OnMouseWheel(wnd, form, wParam);
    case WM_ACTIVATE: return OnActivate(wnd, wParam);
    case WM_SETFOCUS: return OnFocusBack(wnd);
    case WM_SYSCOMMAND: return OnSysCommand(wnd, form, wParam);
    case WM_DESTROY: return OnDestroy(wnd, form);
    case WM_ERASEBKGND: return OnEraseBackground(wnd, wParam);
    case WM_CLOSE: return OnClose(form);
    default: return std::nullopt;
    }
}

LRESULT CALLBACK FormProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TAnswer answer;
    Guarded([&] {
        LRESULT result = 0;
        if (ContainerMessage(wnd, message, wParam, lParam, result))
            answer = result;
        else if (TForm *form = FormOf(wnd))
            answer = FormMessage(wnd, *form, message, wParam);
    });
    return answer ? *answer : DefWindowProcW(wnd, message, wParam, lParam);
}

LRESULT CALLBACK CanvasProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    bool handled = false;
    Guarded([&] {
        if (ContainerMessage(wnd, message, wParam, lParam, result)) {
            handled = true;
        } else if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(wnd, &paint);
            PaintGraphicControls(wnd, dc);
            EndPaint(wnd, &paint);
            handled = true;
        } else if (message == WM_ERASEBKGND) {
            result = 1;
            handled = FillBackground(wnd, reinterpret_cast<HDC>(wParam));
        }
    });
    return handled ? result : DefWindowProcW(wnd, message, wParam, lParam);
}

// The form's window and the canvas inside it.
void RegisterFormClasses(TWindowClasses &Classes)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = FormProc;
    form.hInstance = instance;
    form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The program's icon, if it holds one.
    form.hIcon = LoadIconW(instance, L"MAINICON");
    form.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
    form.lpszClassName = FormClass;
    Classes.push_back(std::make_unique<TWindowClass>(form));
    WNDCLASSEXW canvas{};
    canvas.cbSize = sizeof canvas;
    canvas.lpfnWndProc = CanvasProc;
    canvas.hInstance = instance;
    canvas.hCursor = form.hCursor;
    canvas.lpszClassName = CanvasClass;
    Classes.push_back(std::make_unique<TWindowClass>(canvas));
}

std::unique_ptr<TWin32Handle> CreateFormHandle(TForm &Form, HWND Owner)
{
    // The frame where it was designed while it fits the free area of the
    // monitor it opens on; moved into it, and only then cut down (it scrolls).
    RECT frame{0, 0, Form.ClientWidth(), Form.ClientHeight()};
    AdjustWindowRectEx(&frame, FormStyle, FALSE, WS_EX_CONTROLPARENT);
    OffsetRect(&frame, Form.Left() - frame.left, Form.Top() - frame.top);
    const TRect placed = PlaceInWorkArea(TRect{frame.left, frame.top, frame.right, frame.bottom}, WorkAreaAt(frame));
    HWND wnd = CreateWindowExW(WS_EX_CONTROLPARENT, FormClass, L"", FormStyle, placed.Left, placed.Top,
                               placed.Width(), placed.Height(), Owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!wnd)
        throw Exception("cannot create the window of " + Form.Name().Bytes());
    HWND canvas = CreateWindowExW(WS_EX_CONTROLPARENT, CanvasClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN |
                                  WS_CLIPSIBLINGS, 0, 0, 0, 0, wnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    BindControl(canvas, Form);
    auto handle = std::make_unique<TFormHandle>(wnd, canvas);
    BindControl(wnd, Form);
    return handle;
}

}  // namespace

void RegisterWin32Form(TWindowClasses &Classes, TWin32HandleMakers &Makers)
{
    RegisterFormClasses(Classes);
    Makers.Register(TForm::StaticClass(),
                    [](TControl &Control, HWND Owner) { return CreateFormHandle(static_cast<TForm &>(Control), Owner); });
}

void ArrangeForm(TForm &Form)
{
    auto *handle = static_cast<TFormHandle *>(Win32Handle(Form));
    if (!handle)
        return;
    // Showing or hiding a scroll bar resizes the client area, which comes back here.
    if (handle->Arranging())
        return;
    const TFormHandle::TArranging arranging(*handle);
    HWND wnd = handle->Wnd();
    const int docked = Form.DockedHeight();
    // Showing one bar can make the other needed: settle in a few rounds.
    for (int round = 0; round < 3; ++round) {
        RECT client;
        GetClientRect(wnd, &client);
        SCROLLINFO horizontal{};
        horizontal.cbSize = sizeof horizontal;
        horizontal.fMask = SIF_RANGE | SIF_PAGE;
        horizontal.nMax = Form.ScrollWidth() - 1;
        horizontal.nPage = static_cast<UINT>(client.right);
        SCROLLINFO vertical = horizontal;
        vertical.nMax = Form.ScrollHeight() - docked - 1;
        vertical.nPage = static_cast<UINT>(std::max<int>(0, client.bottom - docked));
        SetScrollInfo(wnd, SB_HORZ, &horizontal, TRUE);
        SetScrollInfo(wnd, SB_VERT, &vertical, TRUE);
        RECT after;
        GetClientRect(wnd, &after);
        if (EqualRect(&client, &after))
            break;
    }
    RECT client;
    GetClientRect(wnd, &client);
    Form.ClientResized(client.right, client.bottom);
    MoveCanvas(wnd);
}

void ControlFocused(HWND Control)
{
    HWND form = GetAncestor(Control, GA_ROOT);
    if (TFormHandle *handle = FormHandleOf(form)) {
        handle->SetFocused(Control);
        ScrollInView(form, Control);
    }
}

bool RestoreFocus(HWND Form)
{
    TFormHandle *handle = FormHandleOf(Form);
    HWND control = handle ? handle->Focused() : nullptr;
    if (!control || !IsWindowVisible(control) || !IsWindowEnabled(control))
        return false;
    SetFocus(control);
    return true;
}
