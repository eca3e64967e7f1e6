// A widget set with no window system at all: it records what the model asks
// and tells it, and measures text by a simple rule. Model tests run on it.
#pragma once

#include "WidgetSet.h"

#include <map>
#include <string>
#include <vector>

class TRecordingWidgetSet : public TWidgetSet {
public:
    // "create Label1", "Color Edit1", "show TestForm", ... in the order they came.
    std::vector<std::string> Calls;
    // Descriptions the program would hold, by class name.
    std::map<std::string, std::string> Forms;
    int ScreenPixelsPerInch = 96;
    // What SetClipboardText put there last.
    AnsiString Clipboard;
    // How many calls name `Control` with `What` ("create", "Color", "Text", ...).
    int Count(const std::string &What, const std::string &Control) const;

    // Text height: the font's character height plus 3 (14 for 11 pixels);
    // advance: 6 pixels a character.
    int PixelsPerInch() override { return ScreenPixelsPerInch; }
    int ColorDepth() override { return 24; }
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

private:
    std::vector<std::function<void()>> FPosted;
    const TWinControl *FFocused = nullptr;
    bool FTerminated = false;
};

// The application's widget set, as the recording one.
TRecordingWidgetSet &Recording();
