// The whole window at 96 DPI: places, texts, resizing and scrolling.
#include "designed_places.h"
#include "window_fixture.h"
#include "QtWidgetSet.h"

#include <QFontInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Looks up a component of Form1 by name and casts it to TControl without a check, so every name
// passed in must belong to a control that Form1 owns.
TControl *Control(const char *name) { return static_cast<TControl *>(Form1->FindComponent(name)); }

// Puts the model's own bounds into a QRect so they can be compared directly with a widget's
// geometry(). The Qt convention applies: right() is Left + Width - 1.
QRect Rect(const TControl *c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); }

// The form's Qt widget is a QScrollArea standing for the client area, and the scroll-bar and
// viewport checks in this file rely on that.
QScrollArea *Window() { return static_cast<QScrollArea *>(QtWidget(*Form1)); }

// Resizes the scroll area, not the frame, then processes events. This lets the model's resize
// handling and the scroll bars' visibility catch up before the caller looks at them.
void ResizeClient(int width, int height)
{
    Window()->resize(width, height);
    QApplication::processEvents();
}

TEST_F(MainWindow, EveryControlStandsWhereItWasDesigned)
{
    Show();
    // All designed numbers in this file are pixels at 96 DPI. At any other resolution the layout
    // scales (scaled_test), so the test stops here instead of reporting every control.
    ASSERT_EQ(Screen->PixelsPerInch(), 96);
    // frameGeometry includes the window frame, so the designed point is the frame's top-left
    // corner. size() on the next line is the client area alone.
    EXPECT_EQ(Window()->frameGeometry().topLeft(), QPoint(120, 154)) << "the frame stands where designed";
    EXPECT_EQ(Window()->size(), QSize(742, 427));
    // MisplacedAnchors reports faulty anchors by name, so an empty vector means they all hold.
    EXPECT_EQ(MisplacedAnchors(*Form1), std::vector<std::string>{});
    // Compares each component's widget with the model's bounds, name by name. This catches both a
    // model that moved without telling its widget and a widget that moved on its own.
    for (int i = 0; i < Form1->ComponentCount(); ++i) {
        const auto *c = static_cast<const TControl *>(Form1->Components(i));
        EXPECT_EQ(QtWidget(*c)->geometry(), Rect(c)) << c->Name().Bytes() << ": the widget is not where the control is";
    }
}

TEST_F(MainWindow, NoControlOverlapsAnotherAndLabelsFitTheirText)
{
    Show();
    // LayoutFaults lists overlapping controls and labels too narrow for their text; no entries
    // means no fault.
    EXPECT_EQ(LayoutFaults(*Form1), std::vector<std::string>{});
    EXPECT_TRUE(QRect(0, 0, 742, 427).contains(Rect(Form1->GroupBox3)));
    EXPECT_TRUE(QRect(0, 0, 742, 427).contains(Rect(Form1->Label21)));
    // Of the wrapping labels only Label10 breaks, into two lines.
    EXPECT_EQ(WrappedLines(), (std::vector<std::size_t>{2, 1, 1, 1}));
    // Exactly twice a one-line label's height shows that a wrapped line takes the same height as
    // an unwrapped one.
    EXPECT_EQ(Form1->Label10->Height(), 2 * Form1->Label2->Height());
    // The image keeps its picture's pixel size, the 220 x 58 that logo_test reads from the stored
    // JPEG's frame header.
    EXPECT_EQ(Form1->Image1->Width(), 220);
    EXPECT_EQ(Form1->Image1->Height(), 58);
}

TEST_F(MainWindow, TextsAreExactlyAsDesigned)
{
    // The literals are split after each hex escape, as in "\xFC" "ber". Written as one piece,
    // "\xFCber" would read the following b and e as further hex digits of the escape.
    struct Text {
        const char *name;
        const char *bytes;  // Windows-1252
    };
    // Anchors: texts with the designer's blanks, umlauts and spelling; the
    // COM labels' texts follow from the fields' order (LayoutFaults).
    const Text texts[] = {
        {"GroupBox1", "Allgemeine  Hinweise "},
        {"GroupBox2", "Diagnose einer \xFC" "ber ein USB-Adapterkabel eingerichteten RS232-Schnittstelle  "},
        {"GroupBox3", " Diagnose "},
        {"Label10", "Eine der angezeigten RS232 kann m\xF6glicherweise zu einem internen Modem geh\xF6"
                    "ren und nicht f\xFCr einen exteren Ger\xE4teanschluss verf\xFCgbar sein."},
        {"Label13", "Adaperkabel auf USB-Port stecken und Treiber installieren"},
        {"Label19", "In der verwendeten Software  (z.B. Wendra 200) muss diese COM-Nr angew\xE4hlt werden"},
        {"Button1", "RS232-Diagnose"}, {"btnReset", "Reset"},
    };
    Show();
    EXPECT_EQ(Form1->Caption().Bytes(), "Portlotse (RS232 Diagnostik)");
    // The model's caption bytes and the Qt window title must agree, so both ends of the conversion
    // are checked.
    EXPECT_EQ(Window()->windowTitle(), "Portlotse (RS232 Diagnostik)");
    EXPECT_EQ(QGuiApplication::desktopFileName(), PORTLOTSE_APP_ID) << "the desktop entry of the window";
    for (const Text &text : texts) {
        SCOPED_TRACE(text.name);
        // Compares raw bytes, so double blanks, leading and trailing blanks and the Windows-1252
        // umlauts all count.
        EXPECT_EQ(Control(text.name)->Caption().Bytes(), text.bytes);
    }
    // On the Qt side the same title arrives as Unicode, here written in UTF-8 (ü as C3 BC). A
    // wrong code page would show up here even when the model's bytes are right.
    EXPECT_EQ(QtWidget(*Form1->GroupBox2)->property("title").toString(),
              QString::fromUtf8("Diagnose einer \xC3\xBC" "ber ein USB-Adapterkabel eingerichteten RS232-Schnittstelle  "));

    // The banner: parts framed and separated by "+++".
    ASSERT_EQ(Form1->StatusBar1->Panels().size(), 1u);
    const std::string banner = Form1->StatusBar1->Panels()[0].Text.Bytes();
    // The banner opens with "+++ " and closes with " +++". The last four bytes are taken from
    // size() - 4, so the ASSERT on the panel count must pass first.
    EXPECT_EQ(banner.substr(0, 4), "+++ ");
    EXPECT_EQ(banner.substr(banner.size() - 4), " +++");
    EXPECT_EQ(banner.find(Form1->Label20->Caption().Bytes()) != std::string::npos, true)
        << "the banner names the web address that Label20 shows";
}

TEST_F(MainWindow, FontsAreTheDesignersOrTheirCounterparts)
{
    Show();
    // QFontInfo reports the family the font actually resolved to, not the one requested. The
    // streamed text on the next lines names the family the designer asked for.
    auto family = [](TControl *c) { return QFontInfo(QtWidget(*c)->font()).family(); };
    EXPECT_EQ(family(Form1->Label2), "Liberation Sans") << "Arial";
    EXPECT_EQ(family(Form1->Label11), "Liberation Sans") << "MS Sans Serif";
    // 8 points at 96 DPI give 11 pixels; the larger labels carry their own designed pixel sizes.
    EXPECT_EQ(QtWidget(*Form1->Label2)->font().pixelSize(), 11);
    EXPECT_EQ(QtWidget(*Form1->Label20)->font().pixelSize(), 24);
    EXPECT_EQ(QtWidget(*Form1->Label21)->font().pixelSize(), 27);
    EXPECT_TRUE(QtWidget(*Form1->Label21)->font().bold());
    EXPECT_TRUE(QtWidget(*Form1->Label12)->font().underline());
    EXPECT_EQ(QtWidget(*Form1->Label20)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(QtWidget(*Form1->Label2)->palette().color(QPalette::Window), QColor(255, 255, 255));
    EXPECT_EQ(QtWidget(*Form1->GroupBox3)->palette().color(QPalette::Window), QColor(255, 255, 255));
    // The status bar takes the desktop's status-bar font, not the window's.
    EXPECT_NE(QtWidget(*Form1->StatusBar1)->font(), QtWidget(*Form1->Label2)->font());
    EXPECT_EQ(QtWidget(*Form1->StatusBar1)->palette().color(QPalette::Window), QColor(255, 255, 255));
}

TEST_F(MainWindow, ResizingMovesOnlyTheStatusBar)
{
    Show();
    // Bounds are stored in component order, and the check after the resize relies on Components(i)
    // keeping that same order.
    std::vector<QRect> before;
    for (int i = 0; i < Form1->ComponentCount(); ++i)
        before.push_back(Rect(static_cast<const TControl *>(Form1->Components(i))));
    ResizeClient(900, 600);
    // The bar stays docked at the bottom with its fixed height: 600 - 19 = 581 for its top, with
    // the full width of 900.
    EXPECT_EQ(Rect(Form1->StatusBar1), QRect(0, 581, 900, 19));
    EXPECT_EQ(QtWidget(*Form1->StatusBar1)->geometry(), QRect(0, 581, 900, 19));
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto *c = static_cast<const TControl *>(Form1->Components(static_cast<int>(i)));
        // Only the status bar is exempt; every other control must keep its bounds exactly.
        if (c != Form1->StatusBar1) {
            EXPECT_EQ(Rect(c), before[i]) << c->Name().Bytes();
        }
    }
}

TEST_F(MainWindow, ScrollsOnlyWhenSmallerThanItsContent)
{
    Show();
    struct Case {
        int width, height;
        bool horizontal, vertical;
    };
    // Rows are width, height, and then whether each scroll bar should show. Down to 722 wide and
    // 412 high no bar appears, while 411 high brings the vertical one. Rows run in order on the
    // same window, so each starts from the previous size.
    for (const Case &c : {Case{742, 427, false, false}, Case{722, 427, false, false},
                          Case{742, 412, false, false}, Case{742, 411, false, true},
                          Case{722, 412, false, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ResizeClient(c.width, c.height);
        EXPECT_EQ(Window()->horizontalScrollBar()->isVisible(), c.horizontal);
        EXPECT_EQ(Window()->verticalScrollBar()->isVisible(), c.vertical);
    }
    // 721 is one pixel narrower than the narrowest width that needs no horizontal bar, so the
    // boundary is checked from the other side.
    ResizeClient(721, 427);
    EXPECT_TRUE(Window()->horizontalScrollBar()->isVisible()) << "721 wide";
}

TEST_F(MainWindow, TheStatusBarStaysDockedAtTheVisibleBottomAtEverySize)
{
    Show();
    struct Case {
        int width, height;
        bool horizontal, vertical;
    };
    for (const Case &c : {Case{742, 400, false, true}, Case{700, 427, true, true},
                          Case{600, 300, true, true}, Case{742, 427, false, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ResizeClient(c.width, c.height);
        EXPECT_EQ(Window()->horizontalScrollBar()->isVisible(), c.horizontal);
        EXPECT_EQ(Window()->verticalScrollBar()->isVisible(), c.vertical);
        // The client area: the window less its scroll bars.
        const QRect viewport = Window()->viewport()->geometry();
        // The status bar lies outside the viewport, below it, so the client area is the viewport
        // plus the bar's 19 pixels. For example, a viewport 381 high gives a client 400 high with
        // the bar's top at 381.
        const QRect client(0, 0, viewport.width(), viewport.height() + 19);
        QWidget *bar = QtWidget(*Form1->StatusBar1);
        const QRect shown(bar->mapTo(Window(), QPoint(0, 0)), bar->size());
        // The bar spans the client width and sits on its last 19 rows, whichever scroll bars are
        // showing.
        EXPECT_EQ(shown, QRect(0, client.height() - 19, client.width(), 19));
        EXPECT_EQ(Rect(Form1->StatusBar1), shown) << "the model knows where the bar is";
        EXPECT_TRUE(Window()->rect().contains(shown)) << "cut off";
        if (c.horizontal) {
            // QRect::bottom() is the last row inside, so bottom() + 1 is the first row below the
            // status bar.
            EXPECT_GE(Window()->horizontalScrollBar()->mapTo(Window(), QPoint(0, 0)).y(), shown.bottom() + 1)
                << "the horizontal bar lies below the status bar";
        }
        // Its text is there to read: dark pixels of the banner inside the bar.
        const QImage picture = Window()->grab().toImage();
        // Counts pixels with gray below 80 inside the bar. More than 150 of them means text was
        // drawn there, not an empty or clipped bar.
        int dark = 0;
        for (int y = shown.top(); y <= shown.bottom(); ++y)
            for (int x = shown.left(); x <= shown.right(); ++x)
                dark += qGray(picture.pixel(x, y)) < 80;
        EXPECT_GT(dark, 150) << "no readable banner";
    }
    // Scrolled to the end, the content ends just above the bar.
    ResizeClient(742, 400);
    // Scrolls to the maximum so the lowest content is in view before its position is measured.
    Window()->verticalScrollBar()->setValue(Window()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QRect box(QtWidget(*Form1->GroupBox3)->mapTo(Window(), QPoint(0, 0)), QtWidget(*Form1->GroupBox3)->size());
    // The content's last row sits directly on the bar's top, with no gap and no overlap, which
    // holds only if the scroll range is the content height plus the bar.
    EXPECT_EQ(box.bottom() + 1, Form1->StatusBar1->Top()) << "the scroll range is the content plus the bar";
}

TEST_F(MainWindow, StatusBarIsOnePanelReachingTheRightEnd)
{
    Show();
    const TStatusBar *bar = Form1->StatusBar1;
    ASSERT_EQ(bar->Panels().size(), 1u);
    // The designed panel width is smaller than the bar, yet PanelSpans reports a single span from
    // 0 to the bar's width, so the one panel is stretched to the right end.
    EXPECT_LT(bar->Panels()[0].Width, bar->Width()) << "designed narrower than the bar";
    EXPECT_EQ(bar->PanelSpans(), (std::vector<std::pair<int, int>>{{0, bar->Width()}}));
    // The first QWidget child of the bar is taken to be the size grip.
    QWidget *grip = QtWidget(*bar)->findChild<QWidget *>();
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->isVisible());
    // QRect right() and bottom() are inclusive, hence Width - 1 and Height - 1.
    EXPECT_EQ(grip->geometry().right(), bar->Width() - 1) << "the grip sits in the bar's bottom right corner";
    EXPECT_EQ(grip->geometry().bottom(), bar->Height() - 1);
    // The banner stands in the middle of the bar: as much room left of its text as right of it, grip aside.
    const QImage shown = QtWidget(*bar)->grab().toImage();
    int first = shown.width(), last = -1;
    // Skips three border rows at the top and bottom and stops left of the grip, so only the
    // banner's own pixels count.
    for (int y = 3; y < shown.height() - 3; ++y)
        for (int x = 0; x < grip->geometry().left(); ++x)
            if (shown.pixelColor(x, y).lightness() < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_LT(first, last) << "no text in the bar";
    // The left margin is first and the right margin is Width - 1 - last. For example, on a
    // 742-pixel bar, text from column 300 to 441 leaves 300 pixels on both sides; up to 2 pixels
    // of difference are allowed.
    EXPECT_NEAR(first, bar->Width() - 1 - last, 2);
}

}  // namespace
