// The window on a screen set to more than 96 dots per inch (QT_FONT_DPI=120
// or 144): the layout scales once, by the window font's text height.
#include "window_fixture.h"
#include "QtWidgetSet.h"

#include <QFontMetrics>
#include <QScrollArea>

namespace {

int TextHeightOfPixels(int pixels)
{
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setHintingPreference(QFont::PreferFullHinting);
    QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

TEST_F(MainWindow, ScalesOnceByTheFontsTextHeight)
{
    const int dpi = Screen->PixelsPerInch();
    ASSERT_GT(dpi, 96) << "run with QT_FONT_DPI=120 or 144";
    Show();
    // The window font is 8 points: 11 pixels at 96 DPI, 13 at 120, 16 at 144.
    const int pixels = MulDiv(8, dpi, 72);
    const int M = TextHeightOfPixels(pixels), D = TextHeightOfPixels(11);
    ASSERT_NE(M, D);
    auto scaled = [&](int v) { return MulDiv(v, M, D); };

    EXPECT_EQ(QtWidget(*Form1->Label2)->font().pixelSize(), pixels);
    EXPECT_EQ(QtWidget(*Form1->Label21)->font().pixelSize(), scaled(27)) << "own fonts scale";
    EXPECT_EQ(QtWidget(*Form1->Label20)->font().pixelSize(), scaled(24));
    EXPECT_EQ(QtWidget(*Form1->Label11)->font().pixelSize(), scaled(11));

    struct Case {
        TControl *control;
        int left, top, width, height;
    };
    for (const Case &c : {Case{Form1->GroupBox3, 560, 48, 161, 345}, Case{Form1->GroupBox1, 38, 86, 513, 88},
                          Case{Form1->Button1, 13, 275, 138, 25}, Case{Form1->Image1, 40, 16, -1, -1}}) {
        SCOPED_TRACE(c.control->Name().c_str());
        EXPECT_EQ(c.control->Left(), scaled(c.left));
        EXPECT_EQ(c.control->Top(), scaled(c.top));
        if (c.width >= 0) {
            EXPECT_EQ(c.control->Width(), scaled(c.width));
            EXPECT_EQ(c.control->Height(), scaled(c.height));
        }
        EXPECT_EQ(QtWidget(*c.control)->geometry(),
                  QRect(c.control->Left(), c.control->Top(), c.control->Width(), c.control->Height()))
            << "Qt scaled the widget a second time";
    }
    EXPECT_EQ(Form1->Image1->Width(), 220) << "the image keeps its picture's size";
    EXPECT_EQ(Form1->Edit1->Width(), scaled(103));
    EXPECT_EQ(Form1->Edit1->Height(), TextHeightOfPixels(pixels) + 8) << "edit fields keep the height their font gives";
    EXPECT_EQ(Form1->StatusBar1->Height(), 19) << "the status bar only moves";
    EXPECT_EQ(QtWidget(*Form1)->size(), QSize(742, 427)) << "the window's size is not scaled";
    EXPECT_EQ(QtWidget(*Form1)->devicePixelRatioF(), 1.0);
    EXPECT_EQ(Overlaps(), std::vector<std::string>{});
    EXPECT_EQ(WrappedLines(), (std::vector<std::size_t>{2, 1, 1, 1}));
}

}  // namespace
