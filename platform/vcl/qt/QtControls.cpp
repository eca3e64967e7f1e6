// Labels, edit fields, buttons, group boxes, images and the status bar on Qt widgets.
#include "QtHandles.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "QtConvert.h"
#include "StdCtrls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <qdrawutil.h>

namespace {

// Draws the label's lines itself, so they break exactly where the model broke them.
class TLabelWidget : public QWidget {
public:
    TLabelWidget(QWidget *parent, const TLabel &label) : QWidget(parent), label_(label)
    {
        setFocusPolicy(Qt::NoFocus);
    }
    const TLabel &Label() const { return label_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics(font());
        // Baselines step by ascent plus descent, with no extra leading; for example, ascent 11 and
        // descent 3 put the baselines at 11, 25 and 39.
        const int lineHeight = metrics.ascent() + metrics.descent();
        int y = metrics.ascent();
        // The label's lines are read at every paint, so the label must outlive this widget; it is
        // held by reference.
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
        // Only a bare Return or Enter clicks the button; with Ctrl, Shift or any other modifier
        // the key goes on to QPushButton as usual.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier) {
            // click() emits clicked, which TButtonHandle passes on to the control's Click.
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

class TImageWidget : public QWidget {
public:
    TImageWidget(QWidget *parent, TImage &image) : QWidget(parent), image_(image)
    {
        setFocusPolicy(Qt::NoFocus);
    }
    const TImage &Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TBitmap *bitmap = image_.BitmapToPaint();
        // A null bitmap paints nothing over the background that Made lets the widget fill.
        if (!bitmap)
            return;
        // The bitmap is decoded once and kept; so is its Qt copy.
        if (bitmap != painted_) {
            // ToQImage copies the pixels, so picture_ stays valid whatever becomes of the bitmap's
            // own storage.
            picture_ = ToQImage(*bitmap);
            painted_ = bitmap;
        }
        QPainter(this).drawImage(QPoint(0, 0), picture_);
    }

private:
    TImage &image_;
    const TBitmap *painted_ = nullptr;
    QImage picture_;
};

// The desktop's status-bar font; 8 points of the system font when it gives
// none. Its points are taken at the layout's resolution, which a scale
// factor asked of Qt raises while Qt's own stays.
QFont SystemStatusBarFont()
{
    QFont font = QApplication::font("QStatusBar");
    double points = font.pointSizeF();
    // QApplication::font with a class name falls back to the application's font, so an equal font
    // counts as none set for status bars.
    if (font == QApplication::font() || points <= 0) {
        font = QApplication::font();
        points = 8;
    }
    // For example, 9 points at 96 pixels per inch gives 9 * 96 / 72 = 12 pixels; the result is
    // never under 1 pixel.
    font.setPixelSize(std::max(1, qRound(points * Screen->PixelsPerInch() / 72.0)));
    return font;
}

// Panels drawn with their bevel, a size grip at the right end.
class TStatusBarWidget : public QWidget {
public:
    TStatusBarWidget(QWidget *parent, const TStatusBar &bar) : QWidget(parent), bar_(bar)
    {
        setFocusPolicy(Qt::NoFocus);
        // The grip is a child widget, so Qt deletes it with the bar.
        grip_ = new QSizeGrip(this);
    }
    const TStatusBar &Bar() const { return bar_; }

    void Arrange()
    {
        // The grip goes in the bottom-right corner at its preferred size, or is hidden;
        // resizeEvent calls this at every resize.
        grip_->setVisible(bar_.SizeGrip());
        QSize size = grip_->sizeHint();
        grip_->setGeometry(width() - size.width(), height() - size.height(), size.width(), size.height());
    }

protected:
    void resizeEvent(QResizeEvent *) override { Arrange(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const auto spans = bar_.PanelSpans();
        // A hidden grip takes no room from the last panel.
        const int gripWidth = bar_.SizeGrip() ? grip_->sizeHint().width() : 0;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const TStatusPanel &panel = bar_.Panels()[i];
            // Each span is one panel's left and right edge, taken in the order of Panels().
            int right = spans[i].second;
            if (i + 1 == spans.size())
                right -= gripWidth;
            // Take a last span of 200..400 and a 16-pixel grip: right is 384, so the frame is 200
            // + 182 wide, with 2 pixels left free before the next edge. The max(0, ...) keeps a
            // very narrow panel from a negative width.
            QRect frame(spans[i].first, 2, std::max(0, right - spans[i].first - 2), height() - 2);
            if (panel.Bevel != pbNone)
                qDrawShadePanel(&painter, frame, palette(), panel.Bevel == pbLowered, 1);
            int flags = Qt::AlignVCenter | Qt::TextSingleLine;
            flags |= panel.Alignment == taCenter ? Qt::AlignHCenter
                     : panel.Alignment == taRightJustify ? Qt::AlignRight
                                                         : Qt::AlignLeft;
            // Centred over the whole bar, the grip's corner included.
            QRect textArea = frame.adjusted(2, 1, -2, -1);
            if (i + 1 == spans.size())
                textArea.setRight(spans[i].second - 3);
            painter.drawText(textArea, flags, ToQString(panel.Text));
        }
    }

private:
    const TStatusBar &bar_;
    QSizeGrip *grip_;
};

class TEditHandle : public TQtHandle {
public:
    using TQtHandle::TQtHandle;

    void Apply(TControl &Control, TWSChange What) override
    {
        // The widget is the QLineEdit made for TEdit in RegisterQtControls.
        auto *edit = static_cast<QLineEdit *>(Widget());
        if (!edit)
            return;
        if (What == TWSChange::Text) {
            // The qualified call takes TControl's own Text and skips any override in derived
            // classes.
            const QString text = ToQString(Control.TControl::Text());
            // setText moves the cursor and clears undo, so an unchanged text is left alone while
            // the user types.
            if (edit->text() != text)
                edit->setText(text);
            // Text returns before the base, whose Text case would only repaint.
            return;
        }
        TQtHandle::Apply(Control, What);
        if (What == TWSChange::Color || What == TWSChange::Font) {
            QPalette palette = edit->palette();
            // The base sets WindowText, but a line edit draws its text with the Text role over its
            // Base background.
            palette.setColor(QPalette::Text, ToQColor(Control.ShownFont().Color()));
            edit->setPalette(palette);
        }
    }

    AnsiString ShownText(const TControl &Control) const override
    {
        auto *edit = static_cast<QLineEdit *>(Widget());
        // With no widget, the model's text stands.
        return edit ? FromQString(edit->text()) : Control.TControl::Text();
    }

protected:
    QPalette::ColorRole BackgroundRole() const override { return QPalette::Base; }
};

// A button shows its caption; its click is the control's.
class TButtonHandle : public TQtHandle {
public:
    TButtonHandle(QPushButton *Button, TControl &Control) : TQtHandle(Button)
    {
        // A click runs the control's Click through Application->Dispatch, not inside Qt's signal;
        // the control is captured by reference.
        QObject::connect(Button, &QPushButton::clicked,
                         [&Control] { Application->Dispatch([&Control] { Control.Click(); }); });
    }

    void Apply(TControl &Control, TWSChange What) override
    {
        // Every change but Text goes to the base; the button's text is the control's caption, not
        // its Text.
        if (What != TWSChange::Text)
            return TQtHandle::Apply(Control, What);
        if (auto *button = static_cast<QPushButton *>(Widget()))
            button->setText(ToQString(Control.Caption()));
    }
};

class TGroupBoxHandle : public TQtHandle {
public:
    using TQtHandle::TQtHandle;

    void Apply(TControl &Control, TWSChange What) override
    {
        if (What != TWSChange::Text)
            return TQtHandle::Apply(Control, What);
        if (auto *box = static_cast<QGroupBox *>(Widget()))
            box->setTitle(ToQString(Control.Caption()));
    }
};

class TStatusBarHandle : public TQtHandle {
public:
    using TQtHandle::TQtHandle;

    void Apply(TControl &Control, TWSChange What) override
    {
        // The base sets the control's font first; a system font then replaces it.
        TQtHandle::Apply(Control, What);
        auto *bar = static_cast<TStatusBarWidget *>(Widget());
        if (!bar)
            return;
        if (static_cast<TStatusBar &>(Control).UseSystemFont())
            bar->setFont(SystemStatusBarFont());
        // The grip is rearranged after every change, since resizeEvent comes only with a new size.
        bar->Arrange();
        bar->update();
    }

    QAccessibleInterface *Accessible() const override;
};

// Screen readers learn what a label, the status bar and the logo show: they
// paint themselves, so Qt alone would know nothing of it.
class TNamedAccessible : public QAccessibleWidget {
public:
    TNamedAccessible(QWidget *widget, QAccessible::Role role, std::function<QString()> name)
        : QAccessibleWidget(widget, role), name_(std::move(name))
    {
    }
    QString text(QAccessible::Text which) const override
    {
        // The name is asked of the callback at every query, so it follows the model; every other
        // text is the widget's.
        return which == QAccessible::Name ? name_() : QAccessibleWidget::text(which);
    }

private:
    std::function<QString()> name_;
};

QAccessibleInterface *TStatusBarHandle::Accessible() const
{
    auto *bar = static_cast<TStatusBarWidget *>(Widget());
    // The callback holds the widget pointer and reads the bar's panels each time it is asked.
    return new TNamedAccessible(bar, QAccessible::StatusBar, [bar] {
        QStringList texts;
        for (const TStatusPanel &panel : bar->Bar().Panels())
            texts << ToQString(panel.Text);
        return texts.join(' ');
    });
}

class TImageHandle : public TQtHandle {
public:
    using TQtHandle::TQtHandle;

    QAccessibleInterface *Accessible() const override
    {
        auto *image = static_cast<TImageWidget *>(Widget());
        return new TNamedAccessible(image, QAccessible::Graphic, [image] { return ToQString(image->Image().Hint()); });
    }
};

// Screen readers ask Qt of a widget alone: its handle answers.
QAccessibleInterface *AccessibleFor(const QString &, QObject *object)
{
    // An object without a handle, or a handle that returns null, leaves the widget to Qt's own
    // interface.
    const TQtHandle *handle = TQtHandle::Of(object);
    return handle ? handle->Accessible() : nullptr;
}

// A label names the control it labels, as a screen reader calls it.
class TLabelHandle : public TQtHandle {
public:
    using TQtHandle::TQtHandle;

    void Apply(TControl &Control, TWSChange What) override
    {
        TQtHandle::Apply(Control, What);
        // A changed caption may change the name of the control the label points to, so that
        // control's name is set again.
        if (What == TWSChange::Text)
            if (const TWinControl *target = static_cast<TLabel &>(Control).FocusControl())
                ShowAccessibleName(*target);
    }

    QAccessibleInterface *Accessible() const override
    {
        auto *label = static_cast<TLabelWidget *>(Widget());
        return new TNamedAccessible(label, QAccessible::StaticText, [label] { return ToQString(label->Label().Caption()); });
    }
};

// The default handle fills its background from the palette that Apply sets; pass false to leave
// the parent showing through.
template <class Handle = TQtHandle>
std::unique_ptr<TQtHandle> Made(QWidget *widget, bool fillBackground = true)
{
    widget->setAutoFillBackground(fillBackground);
    return std::make_unique<Handle>(widget);
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(AccessibleFor); }

void ShowAccessibleName(const TControl &Control)
{
    // Nothing happens for an unrealised control or a widget Qt has deleted; the name is set only
    // when it differs.
    if (TQtHandle *handle = QtHandle(Control); handle && handle->Widget())
        if (const QString name = ToQString(AccessibleName(Control)); name != handle->Widget()->accessibleName())
            handle->Widget()->setAccessibleName(name);
}

void RegisterQtControls(TQtHandleMakers &Makers)
{
    // Each maker parents a new widget under Parent, and the handle deletes it on destruction
    // unless Qt already has.
    Makers.Register(TLabel::StaticClass(), [](TControl &Control, QWidget *Parent) {
        return Made<TLabelHandle>(new TLabelWidget(Parent, static_cast<TLabel &>(Control)));
    });
    Makers.Register(TEdit::StaticClass(), [](TControl &, QWidget *Parent) {
        auto *edit = new QLineEdit(Parent);
        edit->setFrame(true);
        // Strong focus lets both Tab and a click focus the field.
        edit->setFocusPolicy(Qt::StrongFocus);
        return Made<TEditHandle>(edit);
    });
    Makers.Register(TButton::StaticClass(), [](TControl &Control, QWidget *Parent) {
        auto *button = new TButtonWidget(Parent);
        button->setFocusPolicy(Qt::StrongFocus);
        // With autoDefault off no button becomes a dialog's default; TButtonWidget handles Enter
        // itself.
        button->setAutoDefault(false);
        // The button is made without Made because its handle also needs the control, and it does
        // not fill a background.
        button->setAutoFillBackground(false);
        return std::make_unique<TButtonHandle>(button, Control);
    });
    Makers.Register(TGroupBox::StaticClass(), [](TControl &, QWidget *Parent) {
        auto *box = new QGroupBox(Parent);
        // The box itself takes no focus; its child controls do.
        box->setFocusPolicy(Qt::NoFocus);
        return Made<TGroupBoxHandle>(box);
    });
    Makers.Register(TImage::StaticClass(), [](TControl &Control, QWidget *Parent) {
        return Made<TImageHandle>(new TImageWidget(Parent, static_cast<TImage &>(Control)));
    });
    Makers.Register(TStatusBar::StaticClass(), [](TControl &Control, QWidget *Parent) {
        return Made<TStatusBarHandle>(new TStatusBarWidget(Parent, static_cast<TStatusBar &>(Control)));
    });
}
