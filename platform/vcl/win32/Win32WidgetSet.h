// The component model realised on user32, gdi32 and comctl32.
#pragma once

#include "Win32Accessible.h"
#include "Win32Handles.h"
#include "WidgetSet.h"

#include <windows.h>

#include <deque>

class TWin32WidgetSet : public TWidgetSet {
public:
    TWin32WidgetSet();
    ~TWin32WidgetSet() override;

    int PixelsPerInch() override;
    int ColorDepth() override;
    int TextHeight(const TFont &Font) override;
    int TextWidth(const TFont &Font, const AnsiString &Text) override;
    std::optional<char> AnsiFromUnicode(char16_t Unit) override;

    std::unique_ptr<TWSHandle> CreateHandle(TControl &Control) override;
    void Changed(TControl &Control, TWSChange What) override;
    AnsiString HandleText(const TControl &Control) override;
    bool CanFocus(const TWinControl &Control) override;
    void SetFocus(TWinControl &Control) override;
    bool Focused(const TWinControl &Control) override;

    void ShowForm(TForm &Form, const std::vector<TWinControl *> &TabSequence) override;
    void CloseForm(TForm &Form) override;
    std::optional<std::string> FormResource(const std::string &ClassName) override;

    void SetClipboardText(const AnsiString &Text) override;
    void ShowMessageBox(TForm *Owner, const AnsiString &Caption, const AnsiString &Text) override;
    void Post(std::function<void()> Action) override;
    void Run() override;
    void Terminate() override;

    // Runs what Post queued; called from the loop.
    void RunPosted();
    // The application's window was minimised or restored.
    void ApplicationResized(bool Minimised);
    // The application's own window: hidden behind its zero size, it carries
    // the title in the taskbar, owns the forms and receives what Post sends.
    HWND ApplicationWindow() const { return FApplication; }

private:
    // Active Accessibility, which the controls answer screen readers through.
    TAccessibility FAccessibility;
    TWindowClasses FClasses;
    TWin32HandleMakers FMakers;
    HDC FScreen = nullptr;
    HWND FApplication = nullptr;
    // The main form is shown whenever the application is not minimised.
    bool FMainFormShown = false;
    std::deque<std::function<void()>> FPosted;
};

// The window behind a realised control, for tests; nothing before it is realised.
HWND Win32Window(const TControl &Control);
