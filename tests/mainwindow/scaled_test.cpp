// The window on offscreen screens of 96, 120 or 144 dots per inch, large or
// small, or scaled through QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS: the
// layout scales once, by the window font's text height, and so does the
// client area; the window lies on the screen, and Tab brings every control
// of the panel into view.
#include "designed_places.h"
#include "window_fixture.h"
#include "QtWidgetSet.h"
#include "placement_expectations.h"

#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <cstdlib>

namespace {

// Height of a text line as ascent plus descent, with full hinting. The ratio of these heights, not
// the raw DPI ratio, is the factor the layout scales by.
int TextHeightOfPixels(int pixels)
{
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setHintingPreference(QFont::PreferFullHinting);
    QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

class ScaledWindow : public MainWindow {
protected:
    void SetUp() override
    {
        // Asked of Qt as a scale factor, the resolution is that of a screen set so.
        if (const char *expected = std::getenv("PORTLOTSE_EXPECTED_PPI")) {
            // When a scale factor stands in for the screen, the runner names the resolution to
            // expect, and the model must report that same resolution.
            ASSERT_EQ(Screen->PixelsPerInch(), std::atoi(expected));
        }
        Show();
    }
    // The window font is 8 points: 11 pixels at 96 DPI, 13 at 120, 16 at 144.
    int Pixels() const { return MulDiv(8, Screen->PixelsPerInch(), 72); }
    // Scales v by the window font's text height over its height at 11 pixels. For example, were
    // the height at 16 pixels 1.5 times that at 11, 742 would become 1113.
    int Scaled(int v) const { return MulDiv(v, TextHeightOfPixels(Pixels()), TextHeightOfPixels(11)); }
    static QScrollArea *Window() { return static_cast<QScrollArea *>(QtWidget(*Form1)); }
    // The screen's free area less the window's frame: room for the client area.
    static QSize FreeArea()
    {
        // The available geometry less the frame's edges (frame size minus client size) is the
        // largest client area that fits.
        return QGuiApplication::primaryScreen()->availableGeometry().size() -
               (Window()->frameGeometry().size() - Window()->size());
    }
};

TEST_F(ScaledWindow, ScalesOnceByTheFontsTextHeight)
{
    if (Screen->PixelsPerInch() == 96)
        GTEST_SKIP() << "a screen of 96 DPI: nothing scales";
    // Guards against a ratio of 1, which would make every check below pass without proving
    // anything.
    ASSERT_NE(Scaled(14), 14);
    // The window font is set directly to the resolution's pixel size, while fonts of the controls'
    // own scale by the text-height ratio.
    EXPECT_EQ(QtWidget(*Form1->Label2)->font().pixelSize(), Pixels());
    EXPECT_EQ(QtWidget(*Form1->Label21)->font().pixelSize(), Scaled(27)) << "own fonts scale";
    EXPECT_EQ(QtWidget(*Form1->Label20)->font().pixelSize(), Scaled(24));
    EXPECT_EQ(QtWidget(*Form1->Label11)->font().pixelSize(), Scaled(11));

    struct Case {
        TControl *control;
        int left, top, width, height;
    };
    // Designed 96-DPI bounds. A width of -1 skips the size check, because the image keeps its
    // picture's size (checked further down).
    for (const Case &c : {Case{Form1->GroupBox3, 560, 48, 161, 345}, Case{Form1->GroupBox1, 38, 86, 513, 88},
                          Case{Form1->Button1, 13, 275, 138, 25}, Case{Form1->Image1, 40, 16, -1, -1}}) {
        SCOPED_TRACE(c.control->Name().c_str());
        EXPECT_EQ(c.control->Left(), Scaled(c.left));
        EXPECT_EQ(c.control->Top(), Scaled(c.top));
        if (c.width >= 0) {
            EXPECT_EQ(c.control->Width(), Scaled(c.width));
            EXPECT_EQ(c.control->Height(), Scaled(c.height));
        }
        EXPECT_EQ(QtWidget(*c.control)->geometry(),
                  QRect(c.control->Left(), c.control->Top(), c.control->Width(), c.control->Height()))
            << "Qt scaled the widget a second time";
    }
    EXPECT_EQ(Form1->Image1->Width(), 220) << "the image keeps its picture's size";
    EXPECT_EQ(Form1->Edit1->Width(), Scaled(103));
    // An edit's height follows its font: one text line plus 8 pixels.
    EXPECT_EQ(Form1->Edit1->Height(), TextHeightOfPixels(Pixels()) + 8) << "edit fields keep the height their font gives";
    EXPECT_EQ(Form1->StatusBar1->Height(), 19) << "the status bar only moves";
    // A device pixel ratio of 1 means Qt draws unscaled and leaves all scaling to the model.
    EXPECT_EQ(QtWidget(*Form1)->devicePixelRatioF(), 1.0);
    EXPECT_EQ(WrappedLines(), (std::vector<std::size_t>{2, 1, 1, 1}));
}

TEST_F(ScaledWindow, OpensShowingTheWholeDiagnosisPanelOnALargeScreen)
{
    const QSize scaled(Scaled(742), Scaled(427));
    // boundedTo takes the smaller size in each direction, so any difference from scaled means the
    // window did not fit. An invalid result means there is no free area at all.
    if (!scaled.boundedTo(FreeArea()).isValid() || scaled != scaled.boundedTo(FreeArea()))
        GTEST_SKIP() << "the screen is too small for the scaled window";
    EXPECT_EQ(Window()->size(), scaled) << "the client area scales with the controls";
    EXPECT_FALSE(Window()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(Window()->verticalScrollBar()->isVisible());
    const QRect client = Window()->viewport()->geometry();
    for (TControl *c : {static_cast<TControl *>(Form1->GroupBox3), static_cast<TControl *>(Form1->Button1),
                        static_cast<TControl *>(Form1->btnReset), static_cast<TControl *>(Form1->Edit8),
                        static_cast<TControl *>(Form1->Label9), static_cast<TControl *>(Form1->Label21)}) {
        QWidget *widget = QtWidget(*c);
        EXPECT_TRUE(client.contains(QRect(widget->mapTo(Window(), QPoint(0, 0)), widget->size())))
            << c->Name().c_str() << " is out of sight";
    }
    EXPECT_EQ(LayoutFaults(*Form1), std::vector<std::string>{});
}

TEST_F(ScaledWindow, OnASmallScreenItFitsTheScreenAndScrolls)
{
    const QSize scaled(Scaled(742), Scaled(427));
    if (scaled == scaled.boundedTo(FreeArea()))
        GTEST_SKIP() << "the screen holds the scaled window";
    // The client area is cut to the free area in each direction separately.
    EXPECT_EQ(Window()->size(), scaled.boundedTo(FreeArea()));
    EXPECT_TRUE(Window()->horizontalScrollBar()->isVisible() || Window()->verticalScrollBar()->isVisible());
    const QRect bar(QtWidget(*Form1->StatusBar1)->mapTo(Window(), QPoint(0, 0)), QtWidget(*Form1->StatusBar1)->size());
    EXPECT_TRUE(Window()->rect().contains(bar)) << "the status bar stays in view";
}

TEST_F(ScaledWindow, TheWholeWindowLiesOnTheScreenAndWhereItFitsWhereItWasDesigned)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = Window()->frameGeometry();
    const QSize edges = frame.size() - Window()->size();
    EXPECT_TRUE(work.contains(frame)) << "the window runs off the screen";
    // Each axis is checked on its own against the designed position (120 or 154), the frame's
    // uncut scaled extent, the actual frame and the work area.
    ExpectPlacedOnTheScreen({"left", 120, Scaled(742) + edges.width(), frame.left(), frame.width(), work.left(),
                             work.left() + work.width()});
    ExpectPlacedOnTheScreen({"top", 154, Scaled(427) + edges.height(), frame.top(), frame.height(), work.top(),
                             work.top() + work.height()});
}

TEST_F(ScaledWindow, EveryControlOfThePanelIsInViewWhenItHasTheFocus)
{
    // Waits until the window is active so a focus widget exists.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    const QRect view(QPoint(0, 0), Window()->viewport()->size());
    std::vector<std::string> seen;
    // Ten Tabs, one for each control of the panel. The scroll area must bring each focused control
    // wholly into the viewport, whose coordinates are used here.
    for (int i = 0; i < 10; ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        seen.push_back(focus->objectName().toStdString());
        EXPECT_TRUE(view.contains(QRect(focus->mapTo(Window()->viewport(), QPoint(0, 0)), focus->size())))
            << seen.back() << " has the focus out of sight";
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Button1", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
                                              "Edit7", "Edit8", "btnReset"}));
}

// A hint of 24 ports outside COM1..COM8, brought by Tab and by the pointer,
// lies wholly on the screen's free area.
TEST_F(ScaledWindow, ATallHintLiesWhollyOnTheScreen)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    // Windows-1252 bytes. The 24 extra lines for ports 9 to 32 make a tooltip tall enough to press
    // against the screen's edges.
    std::string hint = "Unver\xE4ndert seit der letzten Diagnose";
    for (int port = 9; port < 33; ++port)
        hint += "\nAu\xDF" "erhalb von COM1\x96" "COM8: COM" + std::to_string(port) + " = /dev/ttyS" +
                std::to_string(port - 1) + " \x96 eingebaute Schnittstelle.";
    Form1->Button1->SetHint(AnsiString(hint));
    QWidget *button = QtWidget(*Form1->Button1);
    QWidget *tip = nullptr;
    // Tab from btnReset wraps around to Button1, so the hint is brought up by keyboard focus.
    QtWidget(*Form1->btnReset)->setFocus();
    QTest::keyClick(QtWidget(*Form1->btnReset), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = ShownTooltip()) != nullptr; })) << "Tab to the button";
    EXPECT_TRUE(button->screen()->availableGeometry().contains(tip->frameGeometry()));
    QToolTip::hideText();
    // Shows the tooltip at a point inside the button, as the pointer would.
    QToolTip::showText(button->mapToGlobal(QPoint(4, 4)), button->toolTip(), button);
    ASSERT_NE(tip = ShownTooltip(), nullptr);
    EXPECT_TRUE(button->screen()->availableGeometry().contains(tip->frameGeometry())) << "for the pointer";
    QToolTip::hideText();
}

}  // namespace
