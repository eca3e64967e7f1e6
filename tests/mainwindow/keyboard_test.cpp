// The panel from the keyboard.
#include "window_fixture.h"
#include "QtWidgetSet.h"

#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QToolTip>

namespace {

// Names the focused widget by its object name so a failure reads like "Edit2", or "(nothing)" when
// no widget has the focus.
std::string Focused()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : "(nothing)";
}

// Sends the key to whatever has the focus, as a real keypress would. A failed ASSERT_NE returns
// only from this helper, not from the test.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

TEST_F(MainWindow, FocusStartsOnTheSweepButtonAndEnterSweeps)
{
    Show();
    // Without an active window there may be no focus widget, and Press would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(QtWidget(*Form1)));
    EXPECT_EQ(Focused(), "Button1");
    Press(Qt::Key_Return);
    // Nothing is linked, so a sweep triggered by Enter shows COM1 unavailable.
    EXPECT_EQ(PortFields[0]->Text().Bytes(), " nicht verf\xFCgbar") << "Enter did not sweep";
    // Nine Tabs in all: the first reaches Edit1, and the next eight pass Edit2..Edit8 and land on
    // btnReset.
    Press(Qt::Key_Tab);
    for (int i = 0; i < 8; ++i)
        Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "btnReset");
    Press(Qt::Key_Space);
    // Space activates the focused button, and Reset empties the fields.
    EXPECT_EQ(PortFields[0]->Text().Bytes(), "") << "Space on Reset did not reset";
}

TEST_F(MainWindow, TabCyclesThroughThePanelOnly)
{
    Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(QtWidget(*Form1)));
    // After btnReset comes Button1 again, so the focus never leaves the panel.
    const std::vector<std::string> forward{"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
                                           "Edit7", "Edit8", "btnReset", "Button1"};
    for (const std::string &name : forward) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(Focused(), name);
    }
    // Starting one before the end checks Shift+Tab from Button1 back through btnReset to Edit1.
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(Focused(), *it);
    }
    // Shift+Tab from Edit1 wraps around to Button1.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), "Button1");
}

TEST_F(MainWindow, TabSelectsAFieldsTextAClickDoesNot)
{
    Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(QtWidget(*Form1)));
    Press(Qt::Key_Return);
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), "Edit1");
    EXPECT_EQ(Field(0)->selectedText(), QString::fromUtf8(" nicht verf\xC3\xBCgbar"));
    // A click at x 60 places the cursor inside the text and selects nothing.
    QTest::mouseClick(Field(1), Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
    EXPECT_EQ(Focused(), "Edit2");
    EXPECT_FALSE(Field(1)->hasSelectedText());
}

TEST_F(MainWindow, EnterAndEscapeInAFieldDoNothing)
{
    Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(QtWidget(*Form1)));
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), "Edit2");
    Press(Qt::Key_Return);
    Press(Qt::Key_Enter);
    Press(Qt::Key_Escape);
    // Lets a queued close or click take effect before the window and the fields are checked.
    QApplication::processEvents();
    EXPECT_TRUE(QtWidget(*Form1)->isVisible());
    EXPECT_EQ(Focused(), "Edit2");
    // Empty fields show that neither the sweep button nor Reset ran.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(PortFields[i]->Text().Bytes(), "") << "a button was clicked";
}

// A keyboard user reads the hints: the one of the control Tab brought the
// focus to shows at it; a click shows none.
TEST_F(MainWindow, TabShowsTheHintOfTheControlItComesTo)
{
    Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(QtWidget(*Form1)));
    Press(Qt::Key_Return);
    for (const TControl *c : {static_cast<const TControl *>(Form1->Edit1), static_cast<const TControl *>(Form1->Edit2)}) {
        SCOPED_TRACE(c->Name().c_str());
        Press(Qt::Key_Tab);
        QWidget *tip = nullptr;
        // The tip appears only after a delay, so this polls for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = ShownTooltip()) != nullptr; }));
        EXPECT_EQ(tip->property("text").toString(), QtWidget(*c)->toolTip());
        const QRect at = QRect(QtWidget(*c)->mapToGlobal(QPoint(0, 0)), QtWidget(*c)->size());
        // Loosely "at the control": the tip's centre lies within three control heights plus the
        // tip's own width of the field's centre.
        EXPECT_LT((tip->geometry().center() - at.center()).manhattanLength(), 3 * at.height() + tip->width())
            << "the hint shows at the control";
        EXPECT_TRUE(tip->screen()->availableGeometry().contains(tip->frameGeometry()));
    }
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownTooltip() != nullptr; }));
    EXPECT_EQ(ShownTooltip()->property("text").toString(), QtWidget(*Form1->Edit1)->toolTip()) << "Shift+Tab too";
    QToolTip::hideText();
    QTest::mouseClick(Field(2), Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
    EXPECT_EQ(Focused(), "Edit3");
    // Twice the wake-up delay is long enough for a hover tip to appear if one were coming.
    QTest::qWait(2 * QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
    EXPECT_EQ(ShownTooltip(), nullptr) << "a click shows no hint";
}

}  // namespace
