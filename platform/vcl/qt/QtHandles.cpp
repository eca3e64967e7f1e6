#include "QtHandles.h"

#include "QtConvert.h"

#include <QVariant>

#include <array>

namespace {
// The widget's property that leads back to its handle, for what Qt asks of
// the widget alone (screen readers).
constexpr char HandleProperty[] = "vclHandle";
}  // namespace

TQtHandle *QtHandle(const TControl &Control) { return static_cast<TQtHandle *>(Control.Handle()); }

TQtHandle::TQtHandle(QWidget *Widget) : FWidget(Widget)
{
    Widget->setProperty(HandleProperty, QVariant::fromValue(static_cast<void *>(this)));
}

TQtHandle *TQtHandle::Of(const QObject *Object)
{
    return Object ? static_cast<TQtHandle *>(Object->property(HandleProperty).value<void *>()) : nullptr;
}

AnsiString TQtHandle::ShownText(const TControl &Control) const { return Control.TControl::Text(); }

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
        // The tooltip may show a shortened form; screen readers get the whole hint.
        const bool shown = Control.ShowHint();
        widget->setToolTip(shown ? TooltipMarkup(Control.TooltipHint(), *widget) : QString());
        widget->setAccessibleDescription(shown ? ToQString(Control.Hint()) : QString());
        break;
    }
    default:
        break;
    }
}

void TQtHandle::ApplyAll(TControl &Control)
{
    for (TWSChange what : std::array{TWSChange::Bounds, TWSChange::Color, TWSChange::Text,
                                     TWSChange::Visible, TWSChange::Hint})
        Apply(Control, what);
}
