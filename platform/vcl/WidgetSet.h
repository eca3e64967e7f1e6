// The seam between the component model and a window system. The model keeps
// all state; a widget set keeps only its own handles. One widget set is
// linked per build (qt/ on Linux, win32/ on Windows); tests may link their own.
#pragma once

#include "System.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TControl;
class TFont;
class TForm;
class TWinControl;

// A realised control's window-system object: only its widget set looks
// inside. Each widget set has one handle class per control class, which
// shows the control's state and answers for it (its shown text, its
// command, what screen readers are told, its painting).
class TWSHandle {
public:
    virtual ~TWSHandle() = default;
};

// What changed in a realised control; a handle ignores a kind it does not show.
enum class TWSChange { Bounds, Text, Color, Font, Visible, Hint };

class TWidgetSet {
public:
    virtual ~TWidgetSet() = default;

    // The screen and its text measures, as the layout needs them.
    virtual int PixelsPerInch() = 0;
    virtual int ColorDepth() = 0;
    // A font's text height (ascent plus descent) and a text's advance.
    virtual int TextHeight(const TFont &Font) = 0;
    virtual int TextWidth(const TFont &Font, const AnsiString &Text) = 0;
    // The Windows-1252 byte for one UTF-16 code unit, if the code page has
    // it: the system's own converter, as the widget set draws the texts with it.
    virtual std::optional<char> AnsiFromUnicode(char16_t Unit) = 0;

    // Makes the control's window-system object once its parent has one (a
    // control is a form, or has a parent), with the control's whole state;
    // from then on each change is told.
    virtual std::unique_ptr<TWSHandle> CreateHandle(TControl &Control) = 0;
    virtual void Changed(TControl &Control, TWSChange What) = 0;
    // What a realised control shows now, typing included: its handle's answer.
    virtual AnsiString HandleText(const TControl &Control) = 0;
    virtual bool CanFocus(const TWinControl &Control) = 0;
    virtual void SetFocus(TWinControl &Control) = 0;
    virtual bool Focused(const TWinControl &Control) = 0;

    // Shows a realised form, its controls in this keyboard order.
    virtual void ShowForm(TForm &Form, const std::vector<TWinControl *> &TabSequence) = 0;
    virtual void CloseForm(TForm &Form) = 0;

    // The description of a form class that the program holds, if any.
    virtual std::optional<std::string> FormResource(const std::string &ClassName) = 0;

    // Puts `Text` on the system's clipboard as plain text, line ends as the
    // system writes them.
    virtual void SetClipboardText(const AnsiString &Text) = 0;

    virtual void ShowMessageBox(TForm *Owner, const AnsiString &Caption, const AnsiString &Text) = 0;
    // Runs `Action` from the loop, after the event being handled; an error
    // it raises goes to the application's handler.
    virtual void Post(std::function<void()> Action) = 0;
    // The message loop, until Terminate.
    virtual void Run() = 0;
    virtual void Terminate() = 0;
};

// Made by whichever widget set the build links; the application owns it.
std::unique_ptr<TWidgetSet> CreateWidgetSet();
// The program's own file, as the system the widget set runs on names it;
// empty when the system cannot tell.
std::string ProgramPath();
// An error that kept the widget set from coming up, shown as the system can
// without it.
void ShowStartupError(const AnsiString &Caption, const AnsiString &Text);
