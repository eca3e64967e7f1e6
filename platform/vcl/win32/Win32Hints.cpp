#include "Win32Hints.h"

#include "Forms.h"
#include "Win32Handles.h"
#include "Win32Text.h"

#include <commctrl.h>

#include <vector>

namespace {

constexpr wchar_t TooltipProperty[] = L"TVclTooltip";
constexpr wchar_t FocusTooltipProperty[] = L"TVclFocusTooltip";
constexpr wchar_t TabbedToProperty[] = L"TVclTabbedTo";
constexpr wchar_t TooltipProcProperty[] = L"TVclTooltipProc";
// The tool record of comctl32 5, which the classic controls are: a larger
// one is refused by it.
const UINT ToolInfoSize = TTTOOLINFOW_V2_SIZE;
// A tooltip shows no more than this many characters of its text.
constexpr std::size_t TooltipLimit = 1023;
// The one tool of a form's focus tooltip.
constexpr UINT_PTR FocusTool = 1;

TTTOOLINFOW ToolOf(HWND Tool)
{
    TTTOOLINFOW info{};
    info.cbSize = ToolInfoSize;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(Tool);
    info.uId = reinterpret_cast<UINT_PTR>(Tool);
    return info;
}

TTTOOLINFOW FocusToolOf(HWND Form)
{
    TTTOOLINFOW info{};
    info.cbSize = ToolInfoSize;
    info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = Form;
    info.uId = FocusTool;
    return info;
}

// The free area of the monitor `Wnd` is on.
TRect WorkAreaOf(HWND Wnd)
{
    RECT frame{};
    GetWindowRect(Wnd, &frame);
    return WorkAreaAt(frame);
}

// Wherever comctl32 puts a tooltip, it lies wholly on the free area of its
// monitor: Wine opens a tall one partly above the screen.
LRESULT CALLBACK TooltipProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<WNDPROC>(GetPropW(wnd, TooltipProcProperty));
    if (message == WM_WINDOWPOSCHANGING) {
        auto *pos = reinterpret_cast<WINDOWPOS *>(lParam);
        if (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOSIZE)) {
            RECT now{};
            GetWindowRect(wnd, &now);
            const int x = pos->flags & SWP_NOMOVE ? now.left : pos->x;
            const int y = pos->flags & SWP_NOMOVE ? now.top : pos->y;
            const int cx = pos->flags & SWP_NOSIZE ? now.right - now.left : pos->cx;
            const int cy = pos->flags & SWP_NOSIZE ? now.bottom - now.top : pos->cy;
            const RECT wanted{x, y, x + cx, y + cy};
            const TRect placed = PlaceInWorkArea(TRect{x, y, x + cx, y + cy}, WorkAreaAt(wanted));
            pos->x = placed.Left;
            pos->y = placed.Top;
            pos->flags &= ~static_cast<UINT>(SWP_NOMOVE);
        }
    } else if (message == WM_NCDESTROY) {
        RemovePropW(wnd, TooltipProcProperty);
    }
    return proc ? CallWindowProcW(proc, wnd, message, wParam, lParam) : DefWindowProcW(wnd, message, wParam, lParam);
}

// A form's tooltip window under `Property`; with `Make`, made when it has
// none yet. The form owns it, so it goes with the form.
HWND TooltipOf(HWND Form, const wchar_t *Property, bool Make)
{
    if (!Form)
        return nullptr;
    auto tooltip = static_cast<HWND>(GetPropW(Form, Property));
    if ((tooltip && IsWindow(tooltip)) || !Make)
        return tooltip;
    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Form, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!tooltip)
        throw Exception(Win32Failure("cannot make the window for hints", GetLastError()));
    SetPropW(tooltip, TooltipProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(tooltip, GWLP_WNDPROC)));
    SetWindowLongPtrW(tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TooltipProc));
    // Lines break where the model broke them: the tooltip itself breaks
    // only a line wider than the whole free area.
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, WorkAreaOf(Form).Width());
    SetPropW(Form, Property, tooltip);
    return tooltip;
}

// The form that `Control` lies on and its tooltip under `Property`, made
// with `Make` when it has none yet.
struct TFormTooltip {
    HWND Form;
    HWND Tooltip;
};

TFormTooltip TooltipAt(HWND Control, const wchar_t *Property, bool Make)
{
    HWND form = GetAncestor(Control, GA_ROOT);
    return {form, TooltipOf(form, Property, Make)};
}

// `Text` as `Tooltip` shows it: its lines as the model breaks them, measured
// in the tooltip's font, and cut after the last whole line the tooltip can hold.
std::wstring ShownText(HWND Tooltip, HWND Form, const AnsiString &Text)
{
    HDC dc = GetDC(Tooltip);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Tooltip, WM_GETFONT, 0, 0)));
    const auto width = [dc](const AnsiString &Line) {
        const std::wstring line = ToWide(Line);
        RECT extent{0, 0, 0, 0};
        DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        return static_cast<int>(extent.right);
    };
    std::wstring shown;
    for (const AnsiString &line : HintLines(Text, HintWrapWidth(WorkAreaOf(Form)), width))
        shown += (shown.empty() ? L"" : L"\n") + ToWide(line);
    SelectObject(dc, old);
    ReleaseDC(Tooltip, dc);
    if (shown.size() > TooltipLimit) {
        const std::size_t end = shown.rfind(L'\n', TooltipLimit - 2);
        shown = shown.substr(0, end == std::wstring::npos ? TooltipLimit - 1 : end) + L"\n\u2026";
    }
    return shown;
}

// Whether `Tooltip` has the tool that `Tool` names (asked of a copy: the
// tooltip writes its own record into it).
bool Knows(HWND Tooltip, TTTOOLINFOW Tool)
{
    return SendMessageW(Tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&Tool)) != 0;
}

// Shows `Text` for the tool that `Tool` names, adding the tool to `Tooltip`
// when it has not got it yet.
void PutTool(HWND Tooltip, TTTOOLINFOW Tool, std::wstring Text)
{
    const bool known = Knows(Tooltip, Tool);
    Tool.lpszText = Text.data();
    if (known)
        SendMessageW(Tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&Tool));
    else if (!SendMessageW(Tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&Tool)))
        throw Exception("the hint window refused a hint");
}

}  // namespace

void SetHint(HWND Tool, const AnsiString &Text)
{
    const auto [form, tooltip] = TooltipAt(Tool, TooltipProperty, !Text.IsEmpty());
    if (!tooltip)
        return;
    TTTOOLINFOW info = ToolOf(Tool);
    if (!Text.IsEmpty())
        PutTool(tooltip, info, ShownText(tooltip, form, Text));
    else if (Knows(tooltip, info))
        SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

std::wstring ShownHint(HWND Tool)
{
    HWND tooltip = TooltipAt(Tool, TooltipProperty, false).Tooltip;
    if (!tooltip || !Knows(tooltip, ToolOf(Tool)))
        return {};
    std::vector<wchar_t> text(4096, L'\0');
    TTTOOLINFOW info = ToolOf(Tool);
    info.lpszText = text.data();
    SendMessageW(tooltip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&info));
    return text.data();
}

void NoteTabTo(HWND Control)
{
    if (HWND form = GetAncestor(Control, GA_ROOT))
        SetPropW(form, TabbedToProperty, Control);
}

bool TabbedTo(HWND Control)
{
    HWND form = GetAncestor(Control, GA_ROOT);
    const bool tabbed = form && (GetPropW(form, TabbedToProperty) == Control || (GetKeyState(VK_TAB) & 0x8000));
    if (form)
        RemovePropW(form, TabbedToProperty);
    return tabbed;
}

void ShowFocusHint(HWND Control, const AnsiString &Text)
{
    const auto [form, tooltip] = TooltipAt(Control, FocusTooltipProperty, !Text.IsEmpty());
    if (!tooltip)
        return;
    TTTOOLINFOW info = FocusToolOf(form);
    SendMessageW(tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    if (Text.IsEmpty())
        return;
    PutTool(tooltip, info, ShownText(tooltip, form, Text));
    // Just below the control, where a hint for the pointer would come.
    RECT place{};
    GetWindowRect(Control, &place);
    SendMessageW(tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(place.left, place.bottom + 2));
    SendMessageW(tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
}

HWND FocusHintWindow(HWND Control)
{
    return TooltipAt(Control, FocusTooltipProperty, false).Tooltip;
}
