// A form on Qt: a top-level scroll area. Its client area is the viewport
// plus a strip along the bottom edge where bottom-docked controls stay in
// view; only the viewport scrolls, over the content's extent.
#include "QtHandles.h"

#include "Forms.h"
#include "QtConvert.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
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
    }

    QWidget *Canvas() const { return widget(); }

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
    void ClientResized()
    {
        const QRect view = viewport()->geometry();
        form_.ClientResized(view.width(), view.height() + form_.DockedHeight());
    }

    TForm &form_;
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
        case TWSChange::Repaint:
            window->update();
            break;
        case TWSChange::Hint:
            break;
        }
    }
};

}  // namespace

QAccessibleInterface *FormAccessible(QObject *Object)
{
    // A scroll area tells screen readers only of its viewport and scroll
    // bars; the docked controls beside them are the window's too.
    if (auto *window = dynamic_cast<TFormWindow *>(Object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

std::unique_ptr<TQtHandle> CreateFormHandle(TForm &Form)
{
    auto *window = new TFormWindow(Form);
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Where it was designed, never larger than the screen's free area: a
    // window cut down so scrolls.
    QSize size(Form.ClientWidth(), Form.ClientHeight());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window->move(Form.Left(), Form.Top());
    window->resize(size);
    // Qt's own PNG reader, named: looking the format up would load every
    // image plugin (and Qt SVG) at start-up.
    QImageReader reader(":/icons/MAINICON.png", "png");
    reader.setAutoDetectImageFormat(false);
    const QImage icon = reader.read();
    if (!icon.isNull())
        window->setWindowIcon(QPixmap::fromImage(icon));
    return std::make_unique<TFormHandle>(window);
}
