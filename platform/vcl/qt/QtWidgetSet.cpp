#include "QtWidgetSet.h"

#include "Forms.h"
#include "QtConvert.h"
#include "QtHandles.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

bool HasWaylandPlugin(const std::filesystem::path &folder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().filename().string().starts_with("libqwayland"))
            return true;
    return false;
}

// Whether Qt's Wayland platform plugin (Debian's qt6-wayland) lies where Qt
// looks for platform plugins.
bool WaylandPluginInstalled()
{
    std::vector<std::filesystem::path> folders{
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms"};
    if (!Environment("QT_QPA_PLATFORM_PLUGIN_PATH").empty())
        folders.emplace_back(Environment("QT_QPA_PLATFORM_PLUGIN_PATH"));
    for (const QString &path : QString::fromStdString(Environment("QT_PLUGIN_PATH")).split(':', Qt::SkipEmptyParts))
        folders.emplace_back(path.toStdString() + "/platforms");
    for (const std::filesystem::path &folder : folders)
        if (HasWaylandPlugin(folder))
            return true;
    return false;
}

// What Qt tried: the X display and, in a Wayland session, the compositor,
// which needs Qt's Wayland plugin (without it a Wayland-only session has
// nothing to show the window on).
TNoDisplay WhatWasTried()
{
    const std::string platform = Environment("QT_QPA_PLATFORM");
    TNoDisplay tried;
    tried.XDisplay = Environment("DISPLAY");
    tried.WaylandDisplay = Environment("WAYLAND_DISPLAY");
    tried.TriedX = platform.empty() || platform.find("xcb") != std::string::npos;
    tried.TriedWayland = platform.empty()
        ? !tried.WaylandDisplay.empty() || Environment("XDG_SESSION_TYPE") == "wayland"
        : platform.find("wayland") != std::string::npos;
    tried.WaylandModuleMissing = tried.TriedWayland && !WaylandPluginInstalled();
    return tried;
}

// Qt gives up on a display it cannot reach with a fatal message and an abort;
// the program instead says so on one line and exits with status 1.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type != QtFatalMsg)
        return;  // the platform plugin's own complaints lead up to this one
    const TNoDisplay tried = WhatWasTried();
    const std::string line = Application->OnNoDisplay
        ? Application->OnNoDisplay(tried)
        : "no display reachable (DISPLAY=" + tried.XDisplay + ", WAYLAND_DISPLAY=" + tried.WaylandDisplay + ")";
    std::fprintf(stderr, "%s: %s\n", Application->Title().c_str(), line.c_str());
    std::fflush(stderr);
    _exit(1);
}

int SignalPipe[2] = {-1, -1};

extern "C" void NoteEndSignal(int)
{
    const char byte = 0;
    ssize_t ignored = write(SignalPipe[1], &byte, 1);
    (void)ignored;
}

}  // namespace

// Every signal whose default is to end the program (but the crash signals)
// runs the program's OnEndSignal from the loop instead. SIGPIPE is ignored:
// a write to a closed pipe is an error, not an end.
class TQtWidgetSet::TSignals {
public:
    TSignals()
    {
        if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            throw Exception("cannot make the pipe for end signals");
        notifier_ = std::make_unique<QSocketNotifier>(SignalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
            char byte;
            while (read(SignalPipe[0], &byte, 1) > 0) {
            }
            Application->Dispatch(Application->OnEndSignal);
        });
        struct sigaction action {};
        action.sa_handler = NoteEndSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int signal : EndSignals())
            Install(signal, action);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        Install(SIGPIPE, ignore);
    }
    ~TSignals()
    {
        for (const auto &[signal, previous] : previous_)
            sigaction(signal, &previous, nullptr);
        notifier_.reset();
        close(SignalPipe[0]);
        close(SignalPipe[1]);
        SignalPipe[0] = SignalPipe[1] = -1;
    }
    TSignals(const TSignals &) = delete;
    TSignals &operator=(const TSignals &) = delete;

private:
    static std::vector<int> EndSignals()
    {
        std::vector<int> ending{SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
            ending.push_back(signal);
        return ending;
    }
    void Install(int signal, const struct sigaction &action)
    {
        struct sigaction previous {};
        if (sigaction(signal, &action, &previous) == 0)
            previous_.emplace_back(signal, previous);
    }

    std::vector<std::pair<int, struct sigaction>> previous_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

std::unique_ptr<TWidgetSet> CreateWidgetSet() { return std::make_unique<TQtWidgetSet>(); }

std::string ProgramPath()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// Without Qt there is nothing to show a box on: the message went to standard error.
void ShowStartupError(const AnsiString &, const AnsiString &) {}

TQtWidgetSet::TQtWidgetSet() : FProgramPath(ProgramPath())
{
    if (FProgramPath.empty())
        FProgramPath = Application->ProgramName;
    FArgv[0] = FProgramPath.data();
    // The layout scales itself by the font's text height; Qt must not scale
    // it again. A scale asked of Qt by the environment is taken from Qt and
    // given to the layout as resolution (ScaleFactor), so that every way of
    // scaling gives the same window.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    bool valid = false;
    const double global = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&valid);
    if (valid && global > 0)
        FScaleFactor = global;
    FScreenScaleFactors = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    QtMessageHandler previous = qInstallMessageHandler(NoDisplayHandler);
    FQt = std::make_unique<QApplication>(FArgc, FArgv);
    qInstallMessageHandler(previous);
    // Qt's own texts (hints, message boxes) are in points at Qt's resolution:
    // the scale taken from Qt goes into their size.
    if (const double factor = ScaleFactor(); factor != 1.0) {
        QFont font = QApplication::font();
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() * factor);
            QApplication::setFont(font);
        }
    }
    QApplication::setApplicationName(ToQString(Application->Title()));
    if (QFile entry(":/app/desktop-file-name"); entry.open(QIODevice::ReadOnly))
        QApplication::setDesktopFileName(QString::fromUtf8(entry.readAll()));
    if (QStyle *style = QStyleFactory::create("Windows"))
        QApplication::setStyle(style);
    // The window's colours are its description's: the system colours it names
    // are the style's standard light ones, whatever the desktop's theme.
    QApplication::setPalette(QApplication::style()->standardPalette());
    // The designer's fonts, by their metric-compatible free counterparts.
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    // Qt's own texts in the program's language, whatever the desktop's.
    if (!Application->Locale.empty()) {
        auto *translator = new QTranslator(FQt.get());
        if (translator->load(QLocale(QString::fromStdString(Application->Locale)), "qtbase", "_",
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
    }
    RegisterQtForm(FMakers);
    RegisterQtControls(FMakers);
    InstallAccessibility();
    KeepTooltipsInWorkArea(*FQt);
    if (Application->OnEndSignal)
        FSignals = std::make_unique<TSignals>();
}

TQtWidgetSet::~TQtWidgetSet()
{
    FSignals.reset();
    FQt.reset();
}

int TQtWidgetSet::PixelsPerInch()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return qRound((screen ? screen->logicalDotsPerInchY() : 96) * ScaleFactor());
}

// As Qt reads them: the global factor times the primary screen's, which
// QT_SCREEN_SCALE_FACTORS gives by name ("HDMI-1=2;DP-1=1") or in the
// order of the screens ("2;1").
double TQtWidgetSet::ScaleFactor() const
{
    QScreen *primary = QGuiApplication::primaryScreen();
    const QList<QScreen *> screens = QGuiApplication::screens();
    const QStringList specs = FScreenScaleFactors.split(u';');
    for (qsizetype i = 0; i < specs.size(); ++i) {
        const qsizetype equals = specs[i].lastIndexOf(u'=');
        const QString name = equals > 0 ? specs[i].left(equals) : QString();
        bool valid = false;
        const double factor = specs[i].mid(equals + 1).toDouble(&valid);
        if (!valid || factor <= 0 || !primary)
            continue;
        if (equals > 0 ? name == primary->name() : i < screens.size() && screens[i] == primary)
            return FScaleFactor * factor;
    }
    return FScaleFactor;
}

int TQtWidgetSet::ColorDepth()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

int TQtWidgetSet::TextHeight(const TFont &Font)
{
    QFontMetrics metrics(ToQFont(Font));
    return metrics.ascent() + metrics.descent();
}

int TQtWidgetSet::TextWidth(const TFont &Font, const AnsiString &Text)
{
    return QFontMetrics(ToQFont(Font)).horizontalAdvance(ToQString(Text));
}

std::optional<char> TQtWidgetSet::AnsiFromUnicode(char16_t Unit) { return ToAnsi(Unit); }

std::unique_ptr<TWSHandle> TQtWidgetSet::CreateHandle(TControl &Control)
{
    const TQtHandleMaker *make = FMakers.Find(Control.ClassType());
    if (!make)
        throw Exception("the Qt widget set has no widget for " + Control.ClassName());
    std::unique_ptr<TQtHandle> handle =
        (*make)(Control, Control.Parent() ? QtHandle(*Control.Parent())->ChildParent(Control) : nullptr);
    handle->Widget()->setObjectName(ToQString(Control.Name()));
    handle->ApplyAll(Control);
    WatchControlEvents(*handle->Widget(), Control);
    return handle;
}

void TQtWidgetSet::Changed(TControl &Control, TWSChange What) { QtHandle(Control)->Apply(Control, What); }

AnsiString TQtWidgetSet::HandleText(const TControl &Control)
{
    const TQtHandle *handle = QtHandle(Control);
    return handle ? handle->ShownText(Control) : Control.TControl::Text();
}

bool TQtWidgetSet::CanFocus(const TWinControl &Control)
{
    QWidget *widget = QtWidget(Control);
    return widget && widget->isEnabled() && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus;
}

void TQtWidgetSet::SetFocus(TWinControl &Control)
{
    if (QWidget *widget = QtWidget(Control))
        widget->setFocus(Qt::OtherFocusReason);
}

bool TQtWidgetSet::Focused(const TWinControl &Control)
{
    QWidget *widget = QtWidget(Control);
    return widget && widget->hasFocus();
}

void TQtWidgetSet::ShowForm(TForm &Form, const std::vector<TWinControl *> &TabSequence)
{
    for (std::size_t i = 0; i + 1 < TabSequence.size(); ++i)
        QWidget::setTabOrder(QtWidget(*TabSequence[i]), QtWidget(*TabSequence[i + 1]));
    // Every handle is there now: labels name the controls they label.
    for (int i = 0; i < Form.ComponentCount(); ++i)
        ShowAccessibleName(static_cast<const TControl &>(*Form.Components(i)));
    QWidget *window = QtWidget(Form);
    window->show();
    window->activateWindow();
}

void TQtWidgetSet::CloseForm(TForm &Form)
{
    if (QWidget *window = QtWidget(Form))
        window->close();
}

std::optional<std::string> TQtWidgetSet::FormResource(const std::string &ClassName)
{
    QFile file(QString::fromStdString(":/forms/" + ClassName + ".dfm"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll().toStdString();
}

void TQtWidgetSet::SetClipboardText(const AnsiString &Text)
{
    QGuiApplication::clipboard()->setText(ToQString(Text));
}

void TQtWidgetSet::ShowMessageBox(TForm *Owner, const AnsiString &Caption, const AnsiString &Text)
{
    QWidget *parent = Owner ? QtWidget(*Owner) : nullptr;
    QMessageBox::critical(parent, ToQString(Caption), ToQString(Text));
}

void TQtWidgetSet::Post(std::function<void()> Action)
{
    QTimer::singleShot(0, FQt.get(), [Action = std::move(Action)] { Application->Dispatch(Action); });
}

void TQtWidgetSet::Run() { QApplication::exec(); }

void TQtWidgetSet::Terminate() { QApplication::quit(); }

QWidget *QtWidget(const TControl &Control)
{
    TQtHandle *handle = QtHandle(Control);
    return handle ? handle->Widget() : nullptr;
}
