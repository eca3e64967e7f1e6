// A control's copy (CopyText) on its context menu and on Ctrl+C.
#include "Win32Copy.h"

#include "Forms.h"
#include "Win32Handles.h"
#include "Win32Text.h"

namespace {

// The id TrackPopupMenu returns for the single entry; it is nonzero, since 0 means nothing was
// chosen.
constexpr UINT_PTR CopyEntry = 1;

void Copy(const TControl &Control)
{
    Application->Dispatch([&Control] { Control.CopyToClipboard(); });
}

// The menu at the pointer, or below the control's top-left corner when the
// keyboard asked for it (Shift+F10, the menu key).
void ShowCopyMenu(HWND Wnd, const TControl &Control, LPARAM At)
{
    // The coordinates are signed 16-bit, so the casts keep a negative position on a monitor left
    // of or above the primary.
    POINT place{static_cast<short>(LOWORD(At)), static_cast<short>(HIWORD(At))};
    if (At == -1) {
        RECT frame{};
        GetWindowRect(Wnd, &frame);
        place = POINT{frame.left + 4, frame.top + 4};
    }
    HMENU menu = CreatePopupMenu();
    if (!menu)
        throw Exception(Win32Failure("cannot make the context menu", GetLastError()));
    const std::wstring caption = ToWide(Application->CopyCaption);
    AppendMenuW(menu, MF_STRING, CopyEntry, caption.c_str());
    // With TPM_RETURNCMD the choice comes back as the return value instead of a WM_COMMAND to Wnd.
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, place.x, place.y, 0,
                                       Wnd, nullptr);
    DestroyMenu(menu);
    if (chosen == static_cast<BOOL>(CopyEntry))
        Copy(Control);
}

}  // namespace

bool CopyMessage(HWND Wnd, UINT Message, WPARAM WParam, LPARAM LParam)
{
    // Any other message returns false at once, before the control is looked up.
    if (Message != WM_CONTEXTMENU && !(Message == WM_KEYDOWN && WParam == 'C'))
        return false;
    bool handled = false;
    Guarded([&] {
        const TControl *control = ControlOf(Wnd);
        if (!control || control->CopyText().IsEmpty())
            return;
        if (Message == WM_KEYDOWN) {
            // Ctrl+C alone: with Shift or Alt also down, the key goes on to the control's own
            // procedure.
            const bool onlyCtrl = (GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_SHIFT) & 0x8000) &&
                                  !(GetKeyState(VK_MENU) & 0x8000);
            if (!onlyCtrl)
                return;
            Copy(*control);
        } else if (!Application->CopyCaption.IsEmpty()) {
            ShowCopyMenu(Wnd, *control, LParam);
        } else {
            return;
        }
        handled = true;
    });
    return handled;
}
