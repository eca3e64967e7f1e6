// Forms and the application object; the screen (Screen.h) comes with them.
#pragma once

#include "Controls.h"
#include "Published.h"
#include "Screen.h"

#include <exception>
#include <functional>
#include <memory>

class TForm : public TWinControl {
public:
    explicit TForm(TComponent *AOwner);
    ~TForm() override;

    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    // The resolution the description was made at.
    int PixelsPerInch() const { return FPixelsPerInch; }

    const TNotifyEvent &OnCreate() const { return FOnCreate; }
    void SetOnCreate(TNotifyEvent Value) { FOnCreate = std::move(Value); }

    // Reads the description, scales it to the screen, binds the fields and runs OnCreate.
    void LoadFromText(std::string_view Description, const TPublished &Published);
    // Finds the description of `Published.ClassName()` among the program's resources.
    void LoadFromResource(const TPublished &Published);

    void Show();
    void Close();

    // The extent of the content and the docked controls below it: a client
    // area smaller than this scrolls.
    int ScrollWidth() const;
    int ScrollHeight() const;
    // The height the bottom-docked controls take from the client area; they
    // stay in view, and only the rest of it scrolls.
    int DockedHeight() const;
    // Docks bottom-aligned controls to the client area's bottom edge.
    void AlignControls(int AClientWidth, int AClientHeight);

    // What the window system reports of the shown window.
    void ClientResized(int AClientWidth, int AClientHeight);
    void WindowClosed();

    static const TControlClass &StaticClass();
    const TControlClass &ClassType() const override { return StaticClass(); }
    bool IsTopLevel() const override { return true; }

private:
    void ScaleToScreen();
    void DoneLoading(TComponent &Component);
    // The visible controls aligned `Align`, in the order the form holds them.
    std::vector<TControl *> ShownControls(TAlign Align) const;

    int FClientWidth = 0;
    int FClientHeight = 0;
    int FPixelsPerInch = 96;
    TNotifyEvent FOnCreate;
};

// Where a window whose frame was designed at `Designed` opens on a screen
// whose free area is `WorkArea`: in place where it fits; otherwise moved left
// or up just enough to lie inside, and only then cut down to the work area's
// size (the form scrolls).
TRect PlaceInWorkArea(const TRect &Designed, const TRect &WorkArea);

// What was tried when the window system found no display to show windows on.
struct TNoDisplay {
    bool TriedX = false;
    std::string XDisplay;  // DISPLAY; empty when it is not set
    bool TriedWayland = false;
    bool WaylandModuleMissing = false;  // the window system's Wayland module is not installed
    std::string WaylandDisplay;         // WAYLAND_DISPLAY; empty when it is not set
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Runs InitProc when one is installed.
    void Initialize();

    // Makes the form, stores it in *Reference before its description is
    // loaded, and makes the first form the main one.
    template <class TFormClass>
    void CreateForm(TFormClass **Reference)
    {
        WidgetSet();
        auto *form = new TFormClass(this);
        *Reference = form;
        form->LoadFromResource(PublishedOf<TFormClass>());
        if (!FMainForm)
            FMainForm = form;
    }

    // Shows the main form and runs the message loop until it closes; then
    // takes down the forms and the widget set.
    void Run();
    void Finalize();
    void Terminate();

    TForm *MainForm() const { return FMainForm; }
    // A form going away stops being the main one.
    void FormDestroyed(TForm *Form)
    {
        if (FMainForm == Form)
            FMainForm = nullptr;
    }
    // The program's file name, without folder and extension, every letter
    // after the first in lower case; ProgramName where the system cannot tell the file.
    AnsiString Title() const;

    // Runs `Action`; an error it raises goes to HandleException.
    void Dispatch(const std::function<void()> &Action);
    void HandleException(TObject *Sender, const std::exception &E);
    // Shows the error's message in a message box.
    void ShowException(const std::exception &E);

    std::function<void()> InitProc;
    // When set, errors go here instead of to a message box.
    std::function<void(TObject *Sender, const std::exception &E)> OnException;

    // Set before the window system comes up:
    // the program's name, for when the system cannot tell its file;
    std::string ProgramName;
    // the language of the window system's own texts (a field's menu, a
    // message box's buttons), such as "de"; empty: the desktop's;
    std::string Locale;
    // what to do, from the message loop, when the system asks the program to
    // end (SIGTERM, SIGHUP, ...); unset, those signals end it at once;
    std::function<void()> OnEndSignal;
    // the line that says no display could be reached; unset, a plain one;
    std::function<std::string(const TNoDisplay &)> OnNoDisplay;
    // the entry of a control's context menu that copies its CopyText; empty:
    // no menu, Ctrl+C still copies.
    AnsiString CopyCaption;

private:
    TForm *FMainForm = nullptr;
};


extern TApplication *Application;
