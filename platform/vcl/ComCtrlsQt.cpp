// The status bar on Qt: panels drawn with a sunken bevel, a size grip at the right end.
#include "ComCtrls.h"

#include "QtBridge.h"

#include <QApplication>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QWidget>
#include <qdrawutil.h>

namespace {

// The desktop's status-bar font; 8 points of the system font when it gives none.
QFont SystemStatusBarFont()
{
    // With a class name, Qt gives the font set for that class, or the application font if none is
    // set; equality with the application font is taken to mean that no status-bar font exists.
    QFont font = QApplication::font("QStatusBar");
    if (font == QApplication::font()) {
        font = QApplication::font();
        font.setPointSize(8);
    }
    return font;
}

// Keeps a reference to its TStatusBar, so the bar must outlive the widget; the size grip is a Qt
// child and goes when the widget goes.
class TStatusBarWidget : public QWidget {
public:
    TStatusBarWidget(QWidget *parent, const TStatusBar &bar) : QWidget(parent), bar_(bar)
    {
        setFocusPolicy(Qt::NoFocus);
        grip_ = new QSizeGrip(this);
    }

    void Arrange()
    {
        grip_->setVisible(bar_.SizeGrip());
        // The grip is set at its size hint in the bottom-right corner, again on every resize and
        // every UpdateWidget.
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
        const int gripWidth = bar_.SizeGrip() ? grip_->sizeHint().width() : 0;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const TStatusPanel &panel = bar_.Panels()[i];
            int right = spans[i].second;
            // The last panel's bevel stops short of the grip so that it does not run under it.
            if (i + 1 == spans.size())
                right -= gripWidth;
            // Frames start 2 pixels down and are 2 pixels narrower than their span, which leaves a
            // gap between panels. With span (180,300) and a 16-wide grip, the frame runs from 180
            // and is 102 wide; max keeps the width at 0 or more when a span is too narrow.
            QRect frame(spans[i].first, 2, std::max(0, right - spans[i].first - 2), height() - 2);
            if (panel.Bevel != pbNone)
                qDrawShadePanel(&painter, frame, palette(), panel.Bevel == pbLowered, 1);
            int flags = Qt::AlignVCenter | Qt::TextSingleLine;
            flags |= panel.Alignment == taCenter ? Qt::AlignHCenter
                     : panel.Alignment == taRightJustify ? Qt::AlignRight
                                                         : Qt::AlignLeft;
            // Centred over the whole bar, the grip's corner included.
            QRect textArea = frame.adjusted(2, 1, -2, -1);
            // The text area of the last panel reaches to 3 pixels before the bar's end, wider than
            // its frame.
            if (i + 1 == spans.size())
                textArea.setRight(spans[i].second - 3);
            painter.drawText(textArea, flags, ToQString(panel.Text));
        }
    }

private:
    const TStatusBar &bar_;
    QSizeGrip *grip_;
};

}  // namespace

QWidget *TStatusBar::CreateWidget(QWidget *ParentWidget) { return new TStatusBarWidget(ParentWidget, *this); }

void TStatusBar::UpdateWidget()
{
    TWinControl::UpdateWidget();
    // The cast holds because CreateWidget makes a TStatusBarWidget for every status bar; the font
    // is set before Arrange and the repaint.
    auto *bar = static_cast<TStatusBarWidget *>(FWidget);
    if (FUseSystemFont)
        bar->setFont(SystemStatusBarFont());
    bar->Arrange();
    bar->update();
}
