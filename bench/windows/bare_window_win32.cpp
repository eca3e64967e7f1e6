// The floor for the Windows program's start-up: a bare Win32 window with the
// same number and kinds of controls at the same places, made by hand. No
// description, no model, no JPEG decoding.
#include <windows.h>

#include <commctrl.h>

namespace {

// A negative height asks for that character height in pixels, matching the Qt version's pixel
// sizes; each call creates a new font.
HFONT Font(int height, bool bold = false, bool underline = false)
{
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
}

HBRUSH White() { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }

// The yellow brush is created on the first message and kept for the process's life, because the
// edit controls keep using what WM_CTLCOLOREDIT returns.
LRESULT CALLBACK Proc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    static HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    switch (message) {
    case WM_CTLCOLOREDIT:
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
        return reinterpret_cast<LRESULT>(yellow);
    // Labels are painted white so that they blend into the class's white background.
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(White());
    // Posting quit makes GetMessageW return 0 and ends the loop in wWinMain.
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(wnd, message, wParam, lParam);
    }
}

// Every control is a visible child; the font is set with no redraw because the window is not shown
// yet.
HWND Make(const wchar_t *cls, const wchar_t *text, DWORD style, int x, int y, int w, int h, HWND parent, HFONT font,
          DWORD exStyle = 0)
{
    HWND wnd = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return wnd;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    // Registers the status-bar class that STATUSCLASSNAMEW names below.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = White();
    windowClass.lpszClassName = L"BareWindow";
    RegisterClassW(&windowClass);
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // Makes the client area 742 by 427 by growing the rectangle by the caption and frame of this
    // style.
    RECT frame{0, 0, 742, 427};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExW(0, L"BareWindow", L"Bare (RS232 Diagnostik)", style, 120, 154,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                  nullptr);
    HFONT font = Font(-11);
    Make(L"STATIC", L"www.portlotse.example", 0, 299, 53, 178, 27, window, Font(-24));
    Make(L"STATIC", L"", SS_BLACKRECT, 40, 16, 220, 58, window, font);
    Make(L"STATIC", L"RS 232 Schnittstellen - Diagnose", 0, 294, 12, 428, 32, window, Font(-27, true));
    Make(L"BUTTON", L"Allgemeine  Hinweise ", BS_GROUPBOX, 38, 86, 513, 88, window, font);
    // All controls are children of the top-level window, so group-box offsets are added by hand:
    // 38 + 10 = 48 and 86 + 24 = 110, the Qt label's place in its box.
    Make(L"STATIC", L"Portlotse zeigt alle aktuell nicht geöffneten RS232 Schnittstellen des Rechners.", 0, 48,
         110, 373, 14, window, font);
    Make(L"STATIC", L"Eine der angezeigten RS232 kann möglicherweise zu einem internen Modem", 0, 49, 136, 369, 28,
         window, font);
    Make(L"BUTTON", L"Diagnose einer über ein USB-Adapterkabel eingerichteten RS232-Schnittstelle  ", BS_GROUPBOX,
         38, 188, 513, 202, window, font);
    const int tops[] = {24, 64, 39, 78, 94, 111, 129, 154, 169};
    for (int top : tops)
        Make(L"STATIC", L"3. Stecken Sie das USB-RS232-Adapterkabel wieder auf die USB-Schnittstelle", 0, 46,
             188 + top, 377, 14, window, top < 70 ? Font(-11, false, true) : font);
    // Without these two styles the status bar would dock itself at the parent's bottom and ignore
    // the geometry given here.
    HWND bar = Make(STATUSCLASSNAMEW, L"", SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE, 0, 408, 742, 19,
                    window, font);
    // A leading tab centres the text in the status bar's part.
    SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"\t+++ Software für Messtechnik +++"));
    Make(L"BUTTON", L" Diagnose ", BS_GROUPBOX, 560, 48, 161, 345, window, font);
    const int fieldTops[] = {27, 57, 87, 120, 150, 181, 212, 243};
    for (int top : fieldTops) {
        // Panel coordinates shifted by the panel's origin (560, 48): the label at 560 + 12, the
        // field at 560 + 48.
        Make(L"STATIC", L"COM 1", 0, 572, 48 + top + 3, 32, 14, window, font);
        Make(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, 608, 48 + top, 103, 22, window, font, WS_EX_CLIENTEDGE);
    }
    // 573 = 560 + 13 and 323 = 48 + 275, the Qt button's place inside the panel.
    Make(L"BUTTON", L"RS232-Diagnose", WS_TABSTOP, 573, 323, 138, 25, window, font);
    Make(L"BUTTON", L"Reset", WS_TABSTOP, 573, 355, 138, 25, window, font);
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    // The loop stops on WM_QUIT (0) and also on an error (-1).
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
