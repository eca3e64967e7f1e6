// The component model realised on Qt 6 Widgets.
#pragma once

#include "QtHandles.h"
#include "WidgetSet.h"

#include <QString>

#include <memory>

class QApplication;
class QWidget;

class TQtWidgetSet : public TWidgetSet {
public:
    // Brings up Qt: the screen's settings, style and fonts. Without a usable
    // display the program says so on one line and exits with status 1.
    TQtWidgetSet();
    ~TQtWidgetSet() override;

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

private:
    // How much the desktop asked Qt to scale (QT_SCALE_FACTOR,
    // QT_SCREEN_SCALE_FACTORS): the layout takes it as resolution instead.
    double ScaleFactor() const;

    std::string FProgramPath;
    double FScaleFactor = 1.0;
    QString FScreenScaleFactors;
    int FArgc = 1;
    char *FArgv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> FQt;
    TQtHandleMakers FMakers;
    class TSignals;
    std::unique_ptr<TSignals> FSignals;
};

// The widget behind a realised control, for tests that look at pixels and
// Qt's own state; nothing before the control is realised.
QWidget *QtWidget(const TControl &Control);
