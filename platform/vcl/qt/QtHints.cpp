// Hints as tooltips, shown whole and on the screen's free area; a control's
// hint for the keyboard too; a control's copy on its context menu and Ctrl+C.
#include "QtHandles.h"

#include "Forms.h"
#include "QtConvert.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

namespace {

// The free area of the screen `Widget` is on.
QRect WorkArea(const QWidget &Widget)
{
    const QScreen *screen = Widget.screen();
    return screen ? screen->availableGeometry() : QRect();
}

// Each control's widget: the hint shown when the focus comes by the
// keyboard, the control's copy offered where it has one.
class TControlEvents : public QObject {
public:
    TControlEvents(QWidget *Widget, const TControl &Control) : QObject(Widget), FWidget(Widget), FControl(Control)
    {
        // As a hint comes for the pointer: after a rest, when the Tab that
        // brought the focus is let go (a key hides a tooltip).
        FFocusHint.setSingleShot(true);
        FFocusHint.setInterval(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
        QObject::connect(&FFocusHint, &QTimer::timeout, this, [this] {
            if (!FWidget->hasFocus() || FWidget->toolTip().isEmpty())
                return;
            QToolTip::showText(FWidget->mapToGlobal(FWidget->rect().center()), FWidget->toolTip(), FWidget);
            // Just below the control, where it covers nothing of it.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->inherits("QTipLabel") && top->isVisible())
                    top->move(FWidget->mapToGlobal(QPoint(0, FWidget->height() + 2)));
        });
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched != FWidget)
            return false;
        switch (Event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                FFocusHint.start();
            return false;
        }
        case QEvent::FocusOut:
            FFocusHint.stop();
            return false;
        case QEvent::ContextMenu:
            if (FControl.CopyText().IsEmpty() || Application->CopyCaption.IsEmpty())
                return false;
            ShowCopyMenu(static_cast<QContextMenuEvent *>(Event)->globalPos());
            return true;
        case QEvent::KeyPress:
            if (FControl.CopyText().IsEmpty() || !static_cast<QKeyEvent *>(Event)->matches(QKeySequence::Copy))
                return false;
            Copy();
            return true;
        default:
            return false;
        }
    }

private:
    void Copy() const
    {
        const TControl &control = FControl;
        Application->Dispatch([&control] { control.CopyToClipboard(); });
    }

    void ShowCopyMenu(const QPoint &At)
    {
        auto *menu = new QMenu(FWidget);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(menu->addAction(ToQString(Application->CopyCaption)), &QAction::triggered, this,
                         [this] { Copy(); });
        menu->popup(At);
    }

    QWidget *FWidget;
    const TControl &FControl;
    QTimer FFocusHint;
};

// Qt keeps a tooltip on the screen, not off its taskbars and panels: one
// that would stick out of the free area moves into it.
class TTooltipPlacement : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && Watched->isWidgetType() &&
            Watched->inherits("QTipLabel")) {
            auto *tip = static_cast<QWidget *>(Watched);
            const QRect work = WorkArea(*tip);
            const TRect placed = PlaceInWorkArea(FromQRect(tip->frameGeometry()), FromQRect(work));
            if (!work.isEmpty() && QPoint(placed.Left, placed.Top) != tip->pos())
                tip->move(placed.Left, placed.Top);
        }
        return false;
    }
};

}  // namespace

QString TooltipMarkup(const AnsiString &Hint, const QWidget &Widget)
{
    if (Hint.IsEmpty())
        return QString();
    const QFontMetrics metrics(QToolTip::font());
    QStringList lines;
    for (const AnsiString &line : HintLines(Hint, HintWrapWidth(FromQRect(WorkArea(Widget))),
                                            [&](const AnsiString &Line) { return metrics.horizontalAdvance(ToQString(Line)); }))
        lines << ToQString(line).toHtmlEscaped();
    // The lines exactly as the model broke them; an adapter's own name is
    // text, not markup.
    return QStringLiteral("<p style='white-space:pre'>") + lines.join('\n') + QStringLiteral("</p>");
}

void WatchControlEvents(QWidget &Widget, const TControl &Control)
{
    Widget.installEventFilter(new TControlEvents(&Widget, Control));
}

void KeepTooltipsInWorkArea(QApplication &Qt)
{
    Qt.installEventFilter(new TTooltipPlacement(&Qt));
}
