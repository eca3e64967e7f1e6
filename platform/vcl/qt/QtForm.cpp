// A form on Qt: a top-level scroll area. Its client area is the viewport
// plus a strip along the bottom edge where bottom-docked controls stay in
// view; only the viewport scrolls, over the content's extent.
#include "QtHandles.h"

#include "Forms.h"
#include "QtConvert.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QShowEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScrollArea>

namespace {

class TFormWindow : public QScrollArea {
public:
    TFormWindow(TForm &form) : form_(form)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        auto *canvas = new QWidget;
        canvas->setFocusPolicy(Qt::NoFocus);
        setWidget(canvas);
        // The focused control is scrolled into view, however it got the focus.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && Canvas()->isAncestorOf(now))
                ensureWidgetVisible(now, 0, 0);
        });
    }

    QWidget *Canvas() const { return widget(); }

    // The frame where it was designed while it fits the free area of the
    // screen it opens on; moved into it, and only then cut down (the window
    // scrolls). Qt knows the frame of a window only once the window manager
    // framed it: until then it counts as none.
    void Place(QSize client)
    {
        const QPoint designed(form_.Left(), form_.Top());
        QScreen *screen = QGuiApplication::screenAt(designed);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QMargins frame = FrameMargins();
        const QRect work = screen ? screen->availableGeometry() : QRect(designed, client.grownBy(frame));
        const TRect placed = PlaceInWorkArea(
            TRect{designed.x(), designed.y(), designed.x() + frame.left() + client.width() + frame.right(),
                  designed.y() + frame.top() + client.height() + frame.bottom()},
            FromQRect(work));
        move(placed.Left, placed.Top);
        resize(placed.Width() - frame.left() - frame.right(), placed.Height() - frame.top() - frame.bottom());
    }

    // The strip below the viewport, as high as the docked controls.
    void Arrange()
    {
        const int docked = form_.DockedHeight();
        setViewportMargins(0, 0, 0, docked);
        Canvas()->setMinimumSize(form_.ScrollWidth(), form_.ScrollHeight() - docked);
        // Before the window is shown its viewport has no size yet; the form
        // keeps the client size it was loaded with until then.
        if (isVisible())
            ClientResized();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QScrollArea::showEvent(event);
        PlaceFramed();
    }

    void moveEvent(QMoveEvent *event) override
    {
        QScrollArea::moveEvent(event);
        PlaceFramed();
    }

    bool viewportEvent(QEvent *event) override
    {
        // The viewport changes with the window and with its scroll bars.
        if (event->type() == QEvent::Resize)
            ClientResized();
        return QScrollArea::viewportEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        Application->Dispatch([this] { form_.WindowClosed(); });
    }

private:
    // Once framed (shown, or later, when the window manager has framed it),
    // the window is placed again with its real frame; from then on its
    // place is the user's.
    void PlaceFramed()
    {
        if (framed_ || !isVisible() || FrameMargins().isNull())
            return;
        framed_ = true;
        Place(size());
    }

    QMargins FrameMargins() const
    {
        const QRect frame = frameGeometry(), client = geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    }

    void ClientResized()
    {
        const QRect view = viewport()->geometry();
        form_.ClientResized(view.width(), view.height() + form_.DockedHeight());
    }

    TForm &form_;
    bool framed_ = false;
};

class TFormHandle : public TQtHandle {
public:
    explicit TFormHandle(TFormWindow *window) : TQtHandle(window) {}

    TFormWindow *Window() const { return static_cast<TFormWindow *>(Widget()); }

    QWidget *ChildParent(const TControl &Child) const override
    {
        // Docked controls lie outside what scrolls; client coordinates are the frame's.
        if (Child.Align() == alBottom)
            return Window();
        return Window()->Canvas();
    }

    void Apply(TControl &Control, TWSChange What) override
    {
        TFormWindow *window = Window();
        if (!window)
            return;
        auto &form = static_cast<TForm &>(Control);
        switch (What) {
        case TWSChange::Text:
            window->setWindowTitle(ToQString(form.Caption()));
            break;
        case TWSChange::Color:
        case TWSChange::Font: {
            QPalette palette = window->palette();
            palette.setColor(QPalette::Window, ToQColor(form.ShownColor()));
            palette.setColor(QPalette::WindowText, ToQColor(form.ShownFont().Color()));
            for (QWidget *part : {static_cast<QWidget *>(window), window->viewport(), window->Canvas()}) {
                part->setPalette(palette);
                part->setAutoFillBackground(true);
            }
            window->Canvas()->setFont(ToQFont(form.ShownFont()));
            break;
        }
        case TWSChange::Bounds:
            // The window's place and size are the user's once it is shown.
            window->Arrange();
            break;
        case TWSChange::Visible:
            window->update();
            break;
        default:
            break;  // the window shows no hint of its own
        }
    }

    // A scroll area tells screen readers only of its viewport and scroll
    // bars; the docked controls beside them are the window's too.
    QAccessibleInterface *Accessible() const override { return new QAccessibleWidget(Window(), QAccessible::Window); }
};

std::unique_ptr<TQtHandle> CreateFormHandle(TForm &Form)
{
    auto *window = new TFormWindow(Form);
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window->Place(QSize(Form.ClientWidth(), Form.ClientHeight()));
    // Qt's own PNG reader, named: looking the format up would load every
    // image plugin (and Qt SVG) at start-up.
    QImageReader reader(":/icons/MAINICON.png", "png");
    reader.setAutoDetectImageFormat(false);
    const QImage icon = reader.read();
    if (!icon.isNull())
        window->setWindowIcon(QPixmap::fromImage(icon));
    return std::make_unique<TFormHandle>(window);
}

}  // namespace

void RegisterQtForm(TQtHandleMakers &Makers)
{
    Makers.Register(TForm::StaticClass(),
                    [](TControl &Control, QWidget *) { return CreateFormHandle(static_cast<TForm &>(Control)); });
}
