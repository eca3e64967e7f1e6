// Labels, edit fields, buttons and group boxes on Qt widgets.
#include "StdCtrls.h"

#include "Forms.h"
#include "QtBridge.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

namespace {

// Draws the label's lines itself, so they break exactly where the model broke them.
class TLabelWidget : public QWidget {
public:
    TLabelWidget(QWidget *parent, const TLabel &label) : QWidget(parent), label_(label)
    {
        // A label's widget never takes keyboard focus.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The first baseline sits one ascent down and each next one a line height further, using
    // ascent plus descent as the model's text height does: ascent 12 and descent 3 put the
    // baselines at 12, 27 and 42.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        const int lineHeight = metrics.ascent() + metrics.descent();
        int y = metrics.ascent();
        for (const AnsiString &line : label_.Lines()) {
            painter.drawText(QPoint(0, y), ToQString(line));
            y += lineHeight;
        }
    }

private:
    const TLabel &label_;
};

// Enter on a focused button clicks it, as Space does; no button is a default one.
class TButtonWidget : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter held with a modifier is left to QPushButton's own handling.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

}  // namespace

QWidget *TLabel::CreateWidget(QWidget *ParentWidget) { return new TLabelWidget(ParentWidget, *this); }

void TLabel::UpdateWidget()
{
    TControl::UpdateWidget();
    // Repaints, because the text is drawn only in paintEvent, from the model's lines.
    FWidget->update();
}

QWidget *TEdit::CreateWidget(QWidget *ParentWidget)
{
    auto *edit = new QLineEdit(ParentWidget);
    edit->setFrame(true);
    edit->setFocusPolicy(Qt::StrongFocus);
    return edit;
}

void TEdit::UpdateWidget()
{
    TWinControl::UpdateWidget();
    auto *edit = static_cast<QLineEdit *>(FWidget);
    QPalette palette = edit->palette();
    // The background and text colours come from the model's shown colour and font, set through the
    // palette.
    palette.setColor(QPalette::Base, ToQColor(ShownColor()));
    palette.setColor(QPalette::Text, ToQColor(ShownFont().Color()));
    edit->setPalette(palette);
    const QString text = ToQString(TControl::Text());
    // Setting the text only when it differs leaves the user's cursor and selection alone when an
    // update carries the same text.
    if (edit->text() != text)
        edit->setText(text);
}

AnsiString TEdit::Text() const
{
    // Reads the line edit directly while it exists, so typing that has not reached the model is
    // included.
    if (FWidget)
        return FromQString(static_cast<QLineEdit *>(FWidget)->text());
    return TControl::Text();
}

void TEdit::SetText(const AnsiString &Value)
{
    // Also replaces whatever the user typed: the widget follows the model.
    TControl::SetText(Value);
}

QWidget *TButton::CreateWidget(QWidget *ParentWidget)
{
    auto *button = new TButtonWidget(ParentWidget);
    button->setFocusPolicy(Qt::StrongFocus);
    // Keeps Qt from making this a default button; Enter is handled by TButtonWidget instead.
    button->setAutoDefault(false);
    // Click goes through Application->Dispatch instead of running inside the Qt signal.
    QObject::connect(button, &QPushButton::clicked, [this] { Application->Dispatch([this] { Click(); }); });
    return button;
}

void TButton::UpdateWidget()
{
    TWinControl::UpdateWidget();
    FWidget->setAutoFillBackground(false);
    static_cast<QPushButton *>(FWidget)->setText(ToQString(Caption()));
}

QWidget *TGroupBox::CreateWidget(QWidget *ParentWidget)
{
    auto *box = new QGroupBox(ParentWidget);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

void TGroupBox::UpdateWidget()
{
    TWinControl::UpdateWidget();
    static_cast<QGroupBox *>(FWidget)->setTitle(ToQString(Caption()));
}
