// Forms and the application object on Qt.
#include "Forms.h"

#include "QtBridge.h"
#include "jpeg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyleFactory>

#include <cstdio>
#include <filesystem>

namespace {

// The client area: controls sit on it; past the content's extent it scrolls.
class TFormCanvas : public QWidget {
public:
    // The canvas never takes the keyboard focus itself; the focus goes to the controls on it.
    TFormCanvas(TForm &form) : form_(form) { setFocusPolicy(Qt::NoFocus); }

protected:
    // The scroll area sizes the canvas to the viewport, but never below the canvas's minimum size.
    // Bottom docking therefore follows the visible area until the content no longer fits.
    void resizeEvent(QResizeEvent *) override { form_.AlignControls(width(), height()); }

private:
    TForm &form_;
};

// The top-level window is a frameless scroll area holding the canvas.
class TFormWindow : public QScrollArea {
public:
    TFormWindow(TForm &form, QWidget *canvas) : form_(form)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setFocusPolicy(Qt::NoFocus);
        // A resizable widget grows with the viewport. The minimum size UpdateWidget sets stops it
        // shrinking, and past that point scroll bars appear.
        setWidgetResizable(true);
        setWidget(canvas);
    }

protected:
    // Closing any form's window is accepted. Only the main form's close ends the message loop,
    // after which Run calls Finalize.
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        if (Application->MainForm() == &form_)
            Application->Terminate();
    }

private:
    TForm &form_;
};

}  // namespace

// FCanvas is set before the window is built, so UpdateWidget can reach it. The window opens at
// Left, Top with the designed client size. The icon is set only when the resource holds one.
QWidget *TForm::CreateWidget(QWidget *)
{
    auto *canvas = new TFormCanvas(*this);
    FCanvas = canvas;
    auto *window = new TFormWindow(*this, canvas);
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window->move(Left(), Top());
    window->resize(FClientWidth, FClientHeight);
    QIcon icon(":/icons/MAINICON.png");
    if (!icon.isNull())
        window->setWindowIcon(icon);
    return window;
}

// The window, the viewport and the canvas each have their own palette, so all three get the
// colours. Autofill makes the viewport and the canvas paint them. Only child controls that already
// have widgets are refreshed.
void TForm::UpdateWidget()
{
    // The window's place and size are the user's once it is shown.
    auto *window = static_cast<QScrollArea *>(FWidget);
    window->setWindowTitle(ToQString(Caption()));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, ToQColor(ShownColor()));
    palette.setColor(QPalette::WindowText, ToQColor(ShownFont().Color()));
    window->setPalette(palette);
    window->viewport()->setPalette(palette);
    window->viewport()->setAutoFillBackground(true);
    FCanvas->setPalette(palette);
    FCanvas->setAutoFillBackground(true);
    FCanvas->setFont(ToQFont(ShownFont()));
    // Without this minimum, a client area smaller than the content would squeeze the canvas
    // instead of scrolling it.
    FCanvas->setMinimumSize(ScrollWidth(), ScrollHeight());
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->Widget())
            Controls(i)->UpdateWidget();
}

void TForm::Show()
{
    // Realise makes the widgets before the tab order is chained. Neighbours are linked pairwise:
    // A, B, C gives A to B and B to C. An empty sequence skips the loop.
    Realise();
    const std::vector<TWinControl *> sequence = TabSequence();
    for (std::size_t i = 0; i + 1 < sequence.size(); ++i)
        QWidget::setTabOrder(sequence[i]->Widget(), sequence[i + 1]->Widget());
    FWidget->show();
    // The first control in tab order that can take the focus has it.
    for (TWinControl *control : sequence)
        if (control->CanFocus()) {
            control->SetFocus();
            break;
        }
    FWidget->activateWindow();
}

void TForm::Close()
{
    if (FWidget)
        FWidget->close();
}

// The description is read from Qt's resources as ":/forms/<ClassName>.dfm", for example
// ":/forms/TMainForm.dfm". A class with none throws EReadError before anything is loaded.
void TForm::LoadFromResource(const TPublished &Published)
{
    const QString path = QString::fromStdString(":/forms/" + Published.ClassName() + ".dfm");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError("the program holds no window description for " + Published.ClassName());
    const QByteArray text = file.readAll();
    // `text` outlives the call, so the view passed to LoadFromText stays valid.
    LoadFromText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), Published);
}

namespace {
// TheScreen is defined first in this file, so it is constructed before TheApplication and
// destroyed after it.
TScreen TheScreen;
TApplication TheApplication;
}  // namespace

TScreen *Screen = &TheScreen;
TApplication *Application = &TheApplication;

// The path comes from the /proc/self/exe link; when reading it fails, a fixed name is used, and
// Title derives from it. FArgv[0] points into FProgramPath's buffer, and Qt keeps argv, so that
// string must stay unchanged.
TApplication::TApplication() : TComponent(nullptr)
{
    SetClassName("TApplication");
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    FProgramPath = error ? "Portlotse" : path.string();
    FArgv[0] = FProgramPath.data();
}

TApplication::~TApplication()
{
    // Past main, Qt's own globals may be gone already: what Finalize did not
    // take down is left to the operating system.
    if (FQt) {
        (void)FQt.release();
        // release gives up the QApplication without deleting it.
        ForgetComponents();
    }
}

void TApplication::Finalize()
{
    // Forms and their widgets go before Qt does.
    DestroyComponents();
    // The forms are gone. A later Run returns at once unless a form is created again.
    FMainForm = nullptr;
    // This deletes the QApplication, so the destructor finds nothing left to release.
    FQt.reset();
}

// Builds the QApplication once; later calls return early. The scaling variable must be set before
// the QApplication is constructed. The screen is read after construction, since primaryScreen
// needs a running application.
void TApplication::EnsureQt()
{
    if (FQt)
        return;
    // The layout scales itself by the font's text height; Qt must not scale it again.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    FQt = std::make_unique<QApplication>(FArgc, FArgv);
    QApplication::setApplicationName(ToQString(Title()));
    // A title "Mytool" gives the desktop file name "mytool".
    QApplication::setDesktopFileName(ToQString(Title()).toLower());
    // The Windows style is used when this Qt build offers it; otherwise the default style stays.
    if (QStyle *style = QStyleFactory::create("Windows"))
        QApplication::setStyle(style);
    // The designer's fonts, by their metric-compatible free counterparts.
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // A logical resolution of 120.4 rounds to 120.
        TheScreen.FPixelsPerInch = qRound(screen->logicalDotsPerInchY());
        TheScreen.FColorDepth = screen->depth();
    }
    // On screens of 8 bits or fewer, JPEGs default to 8-bit output.
    if (TheScreen.FColorDepth <= 8)
        JPEGDefaults.PixelFormat = jf8Bit;
}

void TApplication::Initialize()
{
    if (InitProc)
        InitProc();
}

// Show runs through Dispatch, so an error while showing reaches HandleException instead of
// escaping Run. exec returns after Terminate's quit.
void TApplication::Run()
{
    EnsureQt();
    if (!FMainForm)
        return;
    Dispatch([this] { FMainForm->Show(); });
    QApplication::exec();
    Finalize();
}

void TApplication::Terminate() { QApplication::quit(); }

// Takes the file's stem and lowers ASCII capitals after the first character: "/usr/bin/MyTool.bin"
// gives "Mytool". The first character is left as it is.
AnsiString TApplication::Title() const
{
    std::string name = std::filesystem::path(FProgramPath).stem().string();
    for (std::size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return AnsiString(name);
}

// Only errors derived from std::exception are caught; anything else thrown passes through. The
// application is reported as the sender.
void TApplication::Dispatch(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const std::exception &error) {
        HandleException(this, error);
    }
}

void TApplication::HandleException(TObject *Sender, const std::exception &E)
{
    if (OnException)
        OnException(Sender, E);
    else
        ShowException(E);
}

// The message always goes to stderr as "Title: message". A message box follows only when Qt is up,
// parented to the main form's window when there is one.
void TApplication::ShowException(const std::exception &E)
{
    std::fprintf(stderr, "%s: %s\n", Title().c_str(), E.what());
    if (!FQt)
        return;
    QWidget *parent = FMainForm ? FMainForm->Widget() : nullptr;
    QMessageBox::critical(parent, ToQString(Title()), ToQString(AnsiString(E.what())));
}
