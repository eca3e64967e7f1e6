#include "QtHandles.h"

#include "QtConvert.h"

#include <QFontMetrics>
#include <QScreen>
#include <QToolTip>

#include <array>

namespace {

// Plain text, on one line as the classic hint shows it; only a hint wider
// than the model's wrapping width wraps between its words. An adapter's own
// name must not be taken for markup.
QString HintMarkup(const QString &Hint, const QWidget &Widget)
{
    const QScreen *screen = Widget.screen();
    const int room = HintWrapWidth(FromQRect(screen ? screen->availableGeometry() : QRect()));
    const bool fits = QFontMetrics(QToolTip::font()).horizontalAdvance(Hint) <= room;
    return QStringLiteral("<p style='white-space:%1'>").arg(fits ? "pre" : "pre-wrap") + Hint.toHtmlEscaped() +
           QStringLiteral("</p>");
}

}  // namespace

TQtHandle *QtHandle(const TControl &Control) { return static_cast<TQtHandle *>(Control.Handle()); }

QWidget *TQtHandle::ChildParent(const TControl &) const { return Widget(); }

void TQtHandle::Apply(TControl &Control, TWSChange What)
{
    QWidget *widget = Widget();
    if (!widget)
        return;
    switch (What) {
    case TWSChange::Bounds:
        widget->setGeometry(Control.Left(), Control.Top(), Control.Width(), Control.Height());
        break;
    case TWSChange::Color:
    case TWSChange::Font: {
        // Setting an equal palette or font still makes Qt walk the children; skip it.
        QPalette palette = widget->palette();
        palette.setColor(BackgroundRole(), ToQColor(Control.ShownColor()));
        palette.setColor(QPalette::WindowText, ToQColor(Control.ShownFont().Color()));
        if (!widget->testAttribute(Qt::WA_SetPalette) || palette != widget->palette())
            widget->setPalette(palette);
        const QFont font = ToQFont(Control.ShownFont());
        if (!widget->testAttribute(Qt::WA_SetFont) || font != widget->font())
            widget->setFont(font);
        break;
    }
    case TWSChange::Visible:
        widget->setVisible(Control.Visible());
        break;
    case TWSChange::Text:
        widget->update();
        break;
    case TWSChange::Hint: {
        const QString hint = Control.ShowHint() ? ToQString(Control.Hint()) : QString();
        widget->setToolTip(hint.isEmpty() ? QString() : HintMarkup(hint, *widget));
        widget->setAccessibleDescription(hint);
        break;
    }
    }
}

void TQtHandle::ApplyAll(TControl &Control)
{
    for (TWSChange what : std::array{TWSChange::Bounds, TWSChange::Color, TWSChange::Text,
                                     TWSChange::Visible, TWSChange::Hint})
        Apply(Control, what);
}
