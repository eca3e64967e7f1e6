// Forms, the screen and the application object.
#pragma once

#include "Controls.h"
#include "Published.h"

#include <exception>
#include <functional>
#include <memory>

class QApplication;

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

    // The content's extent: past it, the window scrolls.
    int ScrollWidth() const;
    int ScrollHeight() const;
    // Docks bottom-aligned controls to the client area's bottom edge.
    void AlignControls(int AClientWidth, int AClientHeight);

    bool ReadProperty(TReader &Reader, const TFormProperty &Property) override;
    QWidget *ClientWidget() const override { return FCanvas; }

    void UpdateWidget() override;

protected:
    QWidget *CreateWidget(QWidget *ParentWidget) override;

private:
    void ScaleToScreen();
    void DoneLoading(TComponent &Component);

    int FClientWidth = 0;
    int FClientHeight = 0;
    int FPixelsPerInch = 96;
    TNotifyEvent FOnCreate;
    QWidget *FCanvas = nullptr;
};

class TScreen {
public:
    int PixelsPerInch() const { return FPixelsPerInch; }
    int ColorDepth() const { return FColorDepth; }

private:
    friend class TApplication;
    int FPixelsPerInch = 96;
    int FColorDepth = 24;
};

extern TScreen *Screen;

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
        EnsureQt();
        auto *form = new TFormClass(this);
        *Reference = form;
        form->LoadFromResource(PublishedOf<TFormClass>());
        if (!FMainForm)
            FMainForm = form;
    }

    // Shows the main form and runs the message loop until it closes; then
    // takes down the forms and Qt.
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
    // The program's file name, without folder and extension, every letter after the first in lower case.
    AnsiString Title() const;

    // Runs `Action`; an error it raises goes to HandleException.
    void Dispatch(const std::function<void()> &Action);
    void HandleException(TObject *Sender, const std::exception &E);
    // Shows the error's message in a message box.
    void ShowException(const std::exception &E);

    std::function<void()> InitProc;
    // When set, errors go here instead of to a message box.
    std::function<void(TObject *Sender, const std::exception &E)> OnException;

    // Qt comes up on first need: the screen's settings, style and fonts.
    void EnsureQt();

private:
    TForm *FMainForm = nullptr;
    std::unique_ptr<QApplication> FQt;
    std::string FProgramPath;
    int FArgc = 1;
    char *FArgv[2] = {nullptr, nullptr};
};

extern TApplication *Application;
