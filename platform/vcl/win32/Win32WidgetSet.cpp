#include "Win32WidgetSet.h"

#include "Forms.h"
#include "Win32Controls.h"
#include "Win32Form.h"
#include "Win32Text.h"

#include <commctrl.h>

namespace {

constexpr wchar_t ApplicationClass[] = L"TVclApplication";
constexpr UINT RunPostedMessage = WM_APP + 1;

HWND MainFormWindow()
{
    TForm *main = Application->MainForm();
    return main ? Win32Window(*main) : nullptr;
}

// The main form has the focus, on the control that had it last.
void FocusMainForm()
{
    if (HWND form = MainFormWindow(); form && IsWindowVisible(form) && IsWindowEnabled(form)) {
        if (!RestoreFocus(form))
            SetFocus(form);
    }
}

// The widget set whose application's window `Wnd` is; nothing while the
// window is being made, before the widget set is.
TWin32WidgetSet *OwnerOf(HWND Wnd)
{
    return reinterpret_cast<TWin32WidgetSet *>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
}

// The application's window stands for the program in the taskbar: picked
// there, it hands the focus to the main form; minimised or restored there,
// it takes the form along; closed there, it closes it. It runs the work its
// widget set posted.
LRESULT CALLBACK ApplicationProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case RunPostedMessage:
        if (TWin32WidgetSet *set = OwnerOf(wnd))
            Guarded([set] { set->RunPosted(); });
        return 0;
    case WM_SETFOCUS:
        FocusMainForm();
        return 0;
    case WM_SIZE:
        if (TWin32WidgetSet *set = OwnerOf(wnd))
            Guarded([set, wParam] { set->ApplicationResized(wParam == SIZE_MINIMIZED); });
        return 0;
    case WM_CLOSE:
        Guarded([] {
            if (TForm *main = Application->MainForm())
                main->Close();
        });
        return 0;
    default:
        return DefWindowProcW(wnd, message, wParam, lParam);
    }
}

// Whether a control of a form not shown yet can take the focus once it is:
// a tab stop, visible and enabled, and so is every control it lies in.
bool FocusableWhenShown(HWND Control)
{
    if (!(GetWindowLongW(Control, GWL_STYLE) & WS_TABSTOP))
        return false;
    for (HWND wnd = Control; GetWindowLongW(wnd, GWL_STYLE) & WS_CHILD; wnd = GetParent(wnd))
        if (!(GetWindowLongW(wnd, GWL_STYLE) & WS_VISIBLE) || !IsWindowEnabled(wnd))
            return false;
    return true;
}

// The first control in tab order that will be able to take the focus is
// the one the form gives it when shown.
void FocusWhenShown(const std::vector<TWinControl *> &TabSequence)
{
    for (TWinControl *control : TabSequence)
        if (HWND wnd = Win32Window(*control); FocusableWhenShown(wnd)) {
            ControlFocused(wnd);
            return;
        }
}

// How the program was started: maximised, minimised or normal.
int StartupShow()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
}

}  // namespace

std::unique_ptr<TWidgetSet> CreateWidgetSet() { return std::make_unique<TWin32WidgetSet>(); }

std::string ProgramPath()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return FromWide(std::wstring(path, length)).Bytes();
}

TWin32WidgetSet::TWin32WidgetSet()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Each unit registers its window classes and its makers, one per control class.
    RegisterWin32Form(FClasses, FMakers);
    RegisterWin32Controls(FClasses, FMakers, FAccessibility);
    WNDCLASSEXW application{};
    application.cbSize = sizeof application;
    application.lpfnWndProc = ApplicationProc;
    application.hInstance = instance;
    application.hIcon = LoadIconW(instance, L"MAINICON");
    application.lpszClassName = ApplicationClass;
    FClasses.push_back(std::make_unique<TWindowClass>(application));
    // Of no size, in the middle of the screen, as the classic library makes it.
    FApplication = CreateWindowExW(0, ApplicationClass, ToWide(Application->Title()).c_str(),
                                   WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                   GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                   nullptr, nullptr, instance, nullptr);
    if (!FApplication)
        throw Exception(Win32Failure("cannot create the application's window", GetLastError()));
    SetWindowLongPtrW(FApplication, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FScreen = GetDC(nullptr);
}

TWin32WidgetSet::~TWin32WidgetSet()
{
    ReleaseDC(nullptr, FScreen);
    DestroyWindow(FApplication);
}

int TWin32WidgetSet::PixelsPerInch() { return GetDeviceCaps(FScreen, LOGPIXELSY); }

int TWin32WidgetSet::ColorDepth() { return GetDeviceCaps(FScreen, BITSPIXEL) * GetDeviceCaps(FScreen, PLANES); }

int TWin32WidgetSet::TextHeight(const TFont &Font)
{
    HFONT font = MakeFont(Font);
    HGDIOBJ old = SelectObject(FScreen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(FScreen, &metrics);
    SelectObject(FScreen, old);
    DeleteObject(font);
    return metrics.tmHeight;
}

int TWin32WidgetSet::TextWidth(const TFont &Font, const AnsiString &Text)
{
    HFONT font = MakeFont(Font);
    HGDIOBJ old = SelectObject(FScreen, font);
    // Measured as labels draw it (DrawText), which under Wine can be wider
    // than GetTextExtentPoint32 says.
    const std::wstring text = ToWide(Text);
    RECT extent{0, 0, 0, 0};
    DrawTextW(FScreen, text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(FScreen, old);
    DeleteObject(font);
    return extent.right;
}

std::optional<char> TWin32WidgetSet::AnsiFromUnicode(char16_t Unit) { return WideToAnsi(static_cast<wchar_t>(Unit)); }

std::unique_ptr<TWSHandle> TWin32WidgetSet::CreateHandle(TControl &Control)
{
    const TWin32HandleMaker *make = FMakers.Find(Control.ClassType());
    if (!make)
        throw Exception("the Win32 widget set has no window for " + Control.ClassName());
    std::unique_ptr<TWin32Handle> handle =
        (*make)(Control, Control.Parent() ? Win32Handle(*Control.Parent())->ChildParent(Control) : FApplication);
    // The control does not know its handle yet: what needs both (the form's
    // scroll bars, the tab order) waits for ShowForm.
    handle->ApplyAll(Control);
    return handle;
}

void TWin32WidgetSet::Changed(TControl &Control, TWSChange What) { Win32Handle(Control)->Apply(Control, What); }

AnsiString TWin32WidgetSet::HandleText(const TControl &Control)
{
    const TWin32Handle *handle = Win32Handle(Control);
    return handle ? handle->ShownText(Control) : Control.TControl::Text();
}

bool TWin32WidgetSet::CanFocus(const TWinControl &Control)
{
    HWND wnd = Win32Window(Control);
    return wnd && IsWindowEnabled(wnd) && IsWindowVisible(wnd) && (GetWindowLongW(wnd, GWL_STYLE) & WS_TABSTOP);
}

void TWin32WidgetSet::SetFocus(TWinControl &Control)
{
    if (HWND wnd = Win32Window(Control))
        ::SetFocus(wnd);
}

bool TWin32WidgetSet::Focused(const TWinControl &Control)
{
    HWND wnd = Win32Window(Control);
    return wnd && GetFocus() == wnd;
}

void TWin32WidgetSet::ShowForm(TForm &Form, const std::vector<TWinControl *> &TabSequence)
{
    // The dialog manager tabs through windows in their z-order.
    for (std::size_t i = 0; i < TabSequence.size(); ++i) {
        HWND wnd = Win32Window(*TabSequence[i]);
        HWND after = HWND_TOP;
        for (std::size_t j = i; j-- > 0;)
            if (GetParent(Win32Window(*TabSequence[j])) == GetParent(wnd)) {
                after = Win32Window(*TabSequence[j]);
                break;
            }
        SetWindowPos(wnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ArrangeForm(Form);
    HWND wnd = Win32Window(Form);
    const int show = StartupShow();
    const bool main = Application->MainForm() == &Form;
    const bool minimised = show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE;
    if (main && minimised) {
        // Started minimised: only the application shows, in the taskbar, as
        // asked (SW_SHOWMINNOACTIVE leaves the active window as it is). The
        // form comes when it is restored, focused as it would be now.
        FMainFormShown = true;
        ShowWindow(FApplication, show);
        FocusWhenShown(TabSequence);
        return;
    }
    if (main)
        ShowWindow(FApplication, SW_SHOWNOACTIVATE);
    ShowWindow(wnd, minimised ? SW_SHOWNORMAL : show);
    UpdateWindow(wnd);
    if (main)
        FMainFormShown = true;
}

void TWin32WidgetSet::ApplicationResized(bool Minimised)
{
    HWND form = MainFormWindow();
    if (!FMainFormShown || !form)
        return;
    // Windows hides owned windows with their owner, Wine does not: the form
    // goes and comes with the application, where it was, with its focus.
    if (Minimised) {
        ShowWindow(form, SW_HIDE);
        return;
    }
    // A form minimised on its own comes back as it was before, normal or maximised.
    if (IsIconic(form))
        ShowWindow(form, SW_RESTORE);
    else if (!IsWindowVisible(form))
        ShowWindow(form, SW_SHOW);
    if (GetFocus() == FApplication)
        FocusMainForm();
}

void TWin32WidgetSet::CloseForm(TForm &Form)
{
    if (HWND wnd = Win32Window(Form))
        PostMessageW(wnd, WM_CLOSE, 0, 0);
}

std::optional<std::string> TWin32WidgetSet::FormResource(const std::string &ClassName)
{
    const std::wstring name = ToWide(AnsiString(ClassName));
    HRSRC found = FindResourceW(nullptr, name.c_str(), reinterpret_cast<LPCWSTR>(RT_RCDATA));
    if (!found)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void *bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return std::nullopt;
    return std::string(static_cast<const char *>(bytes), SizeofResource(nullptr, found));
}

void TWin32WidgetSet::SetClipboardText(const AnsiString &Text)
{
    // Plain text as Windows has it: UTF-16, each line ended by CR LF.
    std::wstring text;
    for (wchar_t c : ToWide(Text))
        text += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (!memory)
        throw Exception(Win32Failure("cannot take memory for the clipboard", GetLastError()));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t *>(GlobalLock(memory)));
    GlobalUnlock(memory);
    // Another program may hold the clipboard for a moment.
    bool open = false;
    for (int attempt = 0; attempt < 10 && !(open = OpenClipboard(FApplication)); ++attempt)
        Sleep(20);
    if (!open) {
        const DWORD error = GetLastError();
        GlobalFree(memory);
        throw Exception(Win32Failure("cannot open the clipboard", error));
    }
    EmptyClipboard();
    const bool taken = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    const DWORD error = GetLastError();
    CloseClipboard();
    if (!taken) {
        GlobalFree(memory);
        throw Exception(Win32Failure("cannot put the text on the clipboard", error));
    }
}

void TWin32WidgetSet::ShowMessageBox(TForm *Owner, const AnsiString &Caption, const AnsiString &Text)
{
    HWND owner = Owner ? Win32Window(*Owner) : nullptr;
    MessageBoxW(owner, ToWide(Text).c_str(), ToWide(Caption).c_str(), MB_OK | MB_ICONERROR);
}

void TWin32WidgetSet::Post(std::function<void()> Action)
{
    FPosted.push_back(std::move(Action));
    if (!PostMessageW(FApplication, RunPostedMessage, 0, 0)) {
        FPosted.pop_back();
        throw Exception(Win32Failure("cannot post to the message loop", GetLastError()));
    }
}

void TWin32WidgetSet::RunPosted()
{
    while (!FPosted.empty()) {
        auto action = std::move(FPosted.front());
        FPosted.pop_front();
        action();
    }
}

void TWin32WidgetSet::Run()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Shift+Tab, Space and Enter on a button, as in a dialog.
        TForm *main = Application->MainForm();
        HWND window = main ? Win32Window(*main) : nullptr;
        if (window && IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TWin32WidgetSet::Terminate() { PostQuitMessage(0); }

void ShowStartupError(const AnsiString &Caption, const AnsiString &Text)
{
    MessageBoxW(nullptr, ToWide(Text).c_str(), ToWide(Caption).c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

HWND Win32Window(const TControl &Control)
{
    TWin32Handle *handle = Win32Handle(Control);
    return handle ? handle->Wnd() : nullptr;
}
