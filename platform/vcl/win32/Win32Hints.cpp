#include "Win32Hints.h"

#include "Win32Handles.h"
#include "Win32Text.h"

#include <commctrl.h>

#include <vector>

namespace {

constexpr wchar_t TooltipProperty[] = L"TVclTooltip";
// The tool record of comctl32 5, which the classic controls are: a larger
// one is refused by it.
const UINT ToolInfoSize = TTTOOLINFOW_V2_SIZE;

TTTOOLINFOW ToolOf(HWND Tool)
{
    TTTOOLINFOW info{};
    info.cbSize = ToolInfoSize;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(Tool);
    info.uId = reinterpret_cast<UINT_PTR>(Tool);
    return info;
}

// How wide the hints of `Form` get before they wrap: the model's width for
// the free area of the monitor the form is on.
int HintWidthOn(HWND Form)
{
    RECT frame{};
    GetWindowRect(Form, &frame);
    return HintWrapWidth(WorkAreaAt(frame));
}

// The form's tooltip window; with `Make`, made when it has none yet. The
// form owns it, so it goes with the form.
HWND TooltipOf(HWND Tool, bool Make)
{
    HWND form = GetAncestor(Tool, GA_ROOT);
    if (!form)
        return nullptr;
    auto tooltip = static_cast<HWND>(GetPropW(form, TooltipProperty));
    if ((tooltip && IsWindow(tooltip)) || !Make)
        return tooltip;
    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!tooltip)
        throw Exception(Win32Failure("cannot make the window for hints", GetLastError()));
    // A long hint breaks into lines rather than running across the screen.
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, HintWidthOn(form));
    SetPropW(form, TooltipProperty, tooltip);
    return tooltip;
}

}  // namespace

void SetHint(HWND Tool, const AnsiString &Text)
{
    HWND tooltip = TooltipOf(Tool, !Text.IsEmpty());
    if (!tooltip)
        return;
    TTTOOLINFOW info = ToolOf(Tool);
    const bool known = SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
    info = ToolOf(Tool);
    if (Text.IsEmpty()) {
        if (known)
            SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        return;
    }
    std::wstring text = ToWide(Text);
    info.lpszText = text.data();
    if (known)
        SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    else if (!SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)))
        throw Exception("the hint window refused a hint");
}

std::wstring ShownHint(HWND Tool)
{
    HWND tooltip = TooltipOf(Tool, false);
    if (!tooltip)
        return {};
    TTTOOLINFOW info = ToolOf(Tool);
    if (!SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)))
        return {};
    std::vector<wchar_t> text(4096, L'\0');
    info = ToolOf(Tool);
    info.lpszText = text.data();
    SendMessageW(tooltip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&info));
    return text.data();
}

int HintWidth(HWND Tool)
{
    HWND tooltip = TooltipOf(Tool, false);
    return tooltip ? static_cast<int>(SendMessageW(tooltip, TTM_GETMAXTIPWIDTH, 0, 0)) : 0;
}
