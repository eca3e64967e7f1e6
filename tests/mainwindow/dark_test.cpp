// The window under a desktop that hands Qt a dark palette (qt6ct's "darker"
// scheme): its colours are its own, so every text stays dark on white.
#include "window_fixture.h"
#include "QtWidgetSet.h"

#include <QScrollArea>

namespace {

struct Ink {
    int darkest = 255, lightest = 0;
};

Ink InkOf(const QImage &picture, const QRect &area)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int gray = qGray(picture.pixel(x, y));
            ink.darkest = std::min(ink.darkest, gray);
            ink.lightest = std::max(ink.lightest, gray);
        }
    return ink;
}

TEST_F(MainWindow, UnderADarkDesktopEveryTextIsDarkOnWhite)
{
    Show();
    QWidget *window = QtWidget(*Form1);
    const QImage picture = window->grab().toImage();
    auto inWindow = [&](const TControl *c, int height = -1) {
        QWidget *widget = QtWidget(*c);
        return QRect(widget->mapTo(window, QPoint(0, 0)), QSize(widget->width(), height < 0 ? widget->height() : height));
    };
    std::vector<const TControl *> texts;
    for (int i = 0; i < Form1->ComponentCount(); ++i)
        if (auto *label = dynamic_cast<TLabel *>(Form1->Components(i)))
            if (label->Font()->Color() == clWindowText)  // the title and address are red by design
                texts.push_back(label);
    ASSERT_GT(texts.size(), 15u);
    for (const TControl *c : texts) {
        SCOPED_TRACE(c->Name().c_str());
        const Ink ink = InkOf(picture, inWindow(c));
        EXPECT_LT(ink.darkest, 90) << "the text is not dark";
        EXPECT_EQ(ink.lightest, 255) << "the background is not white";
    }
    // Group box captions, in the top rows of each box.
    for (const TControl *box : {static_cast<TControl *>(Form1->GroupBox1), static_cast<TControl *>(Form1->GroupBox2),
                                static_cast<TControl *>(Form1->GroupBox3)}) {
        SCOPED_TRACE(box->Name().c_str());
        QRect caption = inWindow(box, 12).adjusted(10, 0, -10, 0);
        caption.setWidth(60);
        const Ink ink = InkOf(picture, caption);
        EXPECT_LT(ink.darkest, 90);
        EXPECT_EQ(ink.lightest, 255);
    }
    // The buttons keep a light face with dark text, the banner its dark text.
    for (const TControl *c : {static_cast<TControl *>(Form1->Button1), static_cast<TControl *>(Form1->btnReset),
                              static_cast<TControl *>(Form1->StatusBar1)}) {
        SCOPED_TRACE(c->Name().c_str());
        const QRect area = inWindow(c).adjusted(4, 4, -4, -4);
        const Ink ink = InkOf(picture, area);
        EXPECT_LT(ink.darkest, 90);
        EXPECT_GT(qGray(picture.pixel(area.left() + 2, area.center().y())), 200) << "a dark face";
    }
}

}  // namespace
