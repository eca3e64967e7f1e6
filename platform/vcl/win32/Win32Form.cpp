// A form as a Win32 top-level window. Its client area holds a canvas with the
// content, moved by the scroll bars, and the bottom-docked controls, which
// stay in view; the scroll range covers the content, and the client area
// less the docked controls is its page.
#include "Win32Handles.h"

#include "Forms.h"
#include "Win32Text.h"

#include <algorithm>

void RegisterControlClasses();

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
        case TWSChange::Repaint:
            InvalidateRect(FWnd, nullptr, TRUE);
            break;
        case TWSChange::Hint:
            break;
        }
    }

private:
    HWND FCanvas;
};

TForm *FormOf(HWND wnd) { return dynamic_cast<TForm *>(ControlOf(wnd)); }

int ScrollTo(HWND wnd, int bar, int request)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(wnd, bar, &info);
    int position = info.nPos;
    switch (request) {
    case SB_LINEUP: position -= 16; break;
    case SB_LINEDOWN: position += 16; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = info.nMax; break;
    default: break;
    }
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(wnd, bar, &info, TRUE);
    return GetScrollPos(wnd, bar);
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

LRESULT CALLBACK FormProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    bool handled = false;
    Guarded([&] {
        if (ContainerMessage(wnd, message, wParam, lParam, result)) {
            handled = true;
            return;
        }
        TForm *form = FormOf(wnd);
        if (!form)
            return;
        switch (message) {
        case WM_SIZE:
            ArrangeForm(*form);
            handled = true;
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            ScrollTo(wnd, message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
            MoveCanvas(wnd);
            handled = true;
            break;
        case WM_MOUSEWHEEL:
            ScrollTo(wnd, SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
            MoveCanvas(wnd);
            handled = true;
            break;
        case WM_ERASEBKGND: {
            RECT all;
            GetClientRect(wnd, &all);
            FillRect(reinterpret_cast<HDC>(wParam), &all, Win32Handle(*form)->Brush());
            result = 1;
            handled = true;
            break;
        }
        case WM_CLOSE:
            // The window goes with the form, when the application ends.
            Application->Dispatch([form] { form->WindowClosed(); });
            handled = true;
            break;
        default:
            break;
        }
    });
    return handled ? result : DefWindowProcW(wnd, message, wParam, lParam);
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
            if (TControl *form = ControlOf(wnd)) {
                RECT all;
                GetClientRect(wnd, &all);
                FillRect(reinterpret_cast<HDC>(wParam), &all, Win32Handle(*form)->Brush());
                result = 1;
                handled = true;
            }
        }
    });
    return handled ? result : DefWindowProcW(wnd, message, wParam, lParam);
}

}  // namespace

void RegisterWindowClasses()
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
    RegisterClassExW(&form);
    WNDCLASSW canvas{};
    canvas.lpfnWndProc = CanvasProc;
    canvas.hInstance = instance;
    canvas.hCursor = form.hCursor;
    canvas.lpszClassName = CanvasClass;
    RegisterClassW(&canvas);
    RegisterControlClasses();
}

std::unique_ptr<TWin32Handle> CreateFormHandle(TForm &Form)
{
    // The client area as designed, within the screen's free area.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame{0, 0, Form.ClientWidth(), Form.ClientHeight()};
    AdjustWindowRectEx(&frame, FormStyle, FALSE, WS_EX_CONTROLPARENT);
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int height = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
    HWND wnd = CreateWindowExW(WS_EX_CONTROLPARENT, FormClass, L"", FormStyle, Form.Left(), Form.Top(), width,
                               height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!wnd)
        throw Exception("cannot create the window of " + Form.Name().Bytes());
    HWND canvas = CreateWindowExW(WS_EX_CONTROLPARENT, CanvasClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN |
                                  WS_CLIPSIBLINGS, 0, 0, 0, 0, wnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    BindControl(canvas, Form);
    auto handle = std::make_unique<TFormHandle>(wnd, canvas);
    BindControl(wnd, Form);
    return handle;
}

void ArrangeForm(TForm &Form)
{
    auto *handle = static_cast<TFormHandle *>(Win32Handle(Form));
    if (!handle)
        return;
    // Showing or hiding a scroll bar resizes the client area, which comes back here.
    static bool arranging = false;
    if (arranging)
        return;
    arranging = true;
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
    arranging = false;
}
