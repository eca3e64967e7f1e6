// What screen readers and the fields' own menus say: names, roles, German.
#include "window_fixture.h"
#include "QtWidgetSet.h"

#include "QtConvert.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QToolTip>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextDocument>

namespace {

// The interface comes from Qt's own registry and is not deleted here.
QAccessibleInterface *Accessible(const TControl *c) { return QAccessible::queryAccessibleInterface(QtWidget(*c)); }

TEST_F(MainWindow, ScreenReadersCallEachFieldByItsLabel)
{
    Show();
    // The sweep fills the fields first, so each accessible value has text to compare.
    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface *field = Accessible(PortFields[i]);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->role(), QAccessible::EditableText);
        // The name is the label's text "COM 1" with its blank, not the field's object name.
        EXPECT_EQ(field->text(QAccessible::Name), QString("COM %1").arg(i + 1));
        // The accessible value must mirror the widget's text property, so a screen reader hears
        // what is shown.
        EXPECT_EQ(field->text(QAccessible::Value), QtWidget(*PortFields[i])->property("text").toString());
    }
    // Nothing is linked in this test, so COM8 sweeps to unavailable, leading blank included as the
    // field shows it.
    EXPECT_EQ(Accessible(PortFields[7])->text(QAccessible::Value), QString::fromUtf8(" nicht verf\xC3\xBCgbar"));
}

TEST_F(MainWindow, LabelsTheBannerAndTheLogoAreReadable)
{
    Show();
    struct Case {
        const TControl *control;
        QAccessible::Role role;
        QString name;
    };
    // The status bar's name is whatever its first panel holds, read back from the control rather
    // than spelled out here.
    const QString banner = ToQString(Form1->StatusBar1->Panels()[0].Text);
    for (const Case &c : {Case{Form1->Label2, QAccessible::StaticText,
                               QString::fromUtf8("Portlotse zeigt alle aktuell nicht ge\xC3\xB6" "ffneten RS232 Schnittstellen des Rechners.")},
                          Case{Form1->Label1, QAccessible::StaticText, "COM 1"},
                          Case{Form1->Label21, QAccessible::StaticText, "RS 232 Schnittstellen - Diagnose"},
                          Case{Form1->StatusBar1, QAccessible::StatusBar, banner},
                          Case{Form1->Image1, QAccessible::Graphic, "Portlotse-Werkstatt"}}) {
        SCOPED_TRACE(c.control->Name().c_str());
        QAccessibleInterface *accessible = Accessible(c.control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), c.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
    }
    // Only the first 28 characters are compared, so the rest of the label's text may change
    // without breaking this check.
    EXPECT_EQ(Accessible(Form1->Label10)->text(QAccessible::Name).left(28), "Eine der angezeigten RS232 k")
        << "a wrapped label is read as one text";
}

TEST_F(MainWindow, AfterASweepEachFieldTellsWhyUntilReset)
{
    // The slave of this pseudo-terminal is linked as com1 in the prefix, so the sweep finds COM1
    // present.
    testsupport::PseudoTerminal free1;
    prefix.Link(1, free1.SlavePath());
    Show();
    auto described = [](int i) { return Accessible(PortFields[i])->text(QAccessible::Description); };
    // Before any sweep, no field carries a tooltip or a description.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Field(i)->toolTip().isEmpty() && described(i).isEmpty()) << "before the first sweep";

    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    // The expected reason names the path, the dosdevices link it was found through and the kind of
    // device. It is built through AnsiString so its escaped bytes convert as the program's own
    // strings do.
    const QString com1 = ToQString(AnsiString("COM1 = " + free1.SlavePath() + " (\xFC" "ber dosdevices/com1) \x96 Pseudo-Terminal"));
    EXPECT_EQ(described(0), com1);
    // COM2 is not linked at all, so its reason is that the number is not assigned.
    EXPECT_EQ(described(1), ToQString(AnsiString("COM2 \x96 Nummer nicht vergeben")));
    QTextDocument shown;
    // The tooltip is rich text; parsing it and taking its plain text must give the same words as
    // the description.
    shown.setHtml(Field(0)->toolTip());
    EXPECT_EQ(shown.toPlainText(), com1);

    // Reset clears both the tooltip and the description of every field.
    QTest::mouseClick(QtWidget(*Form1->btnReset), Qt::LeftButton);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Field(i)->toolTip().isEmpty() && described(i).isEmpty()) << "after Reset";
}

TEST_F(MainWindow, AShownHintIsTheTooltipAndTheDescriptionAsPlainText)
{
    Show();
    // The hint holds tag-like text and an ampersand, which the tooltip has to show as literal
    // characters.
    const AnsiString hint("COM1 = <b>/dev/x</b> \x96 M\xFCller & Co");
    Form1->Edit1->SetHint(hint);
    QWidget *field = QtWidget(*Form1->Edit1);
    QTextDocument shown;
    shown.setHtml(field->toolTip());
    EXPECT_EQ(shown.toPlainText(), ToQString(hint)) << "markup in a hint is text";
    EXPECT_EQ(Accessible(Form1->Edit1)->text(QAccessible::Description), ToQString(hint));

    // An empty hint clears the tooltip and the description together.
    Form1->Edit1->SetHint("");
    EXPECT_TRUE(field->toolTip().isEmpty());
    EXPECT_TRUE(Accessible(Form1->Edit1)->text(QAccessible::Description).isEmpty());

    // The logo's hint names it for screen readers but is never shown.
    EXPECT_FALSE(Form1->Image1->ShowHint());
    EXPECT_TRUE(QtWidget(*Form1->Image1)->toolTip().isEmpty());
    EXPECT_EQ(Accessible(Form1->Image1)->text(QAccessible::Name), "Portlotse-Werkstatt");
}

// A hint shows on one line; one wider than the screen wraps and stays on it.
TEST_F(MainWindow, AShownHintFitsTheScreen)
{
    Show();
    QWidget *field = QtWidget(*Form1->Edit1);
    // The available geometry leaves out desktop panels, so the tip has to fit inside that area.
    const QRect screen = field->screen()->availableGeometry();
    std::string many = "COM1 = /dev/pts/3 \x96 belegt von";
    // The phrase is appended until the text, set on one line in the tooltip font, is at least
    // twice the screen's width, so it cannot fit unwrapped.
    while (QFontMetrics(QToolTip::font()).horizontalAdvance(ToQString(AnsiString(many))) < 2 * screen.width())
        many += " cat (PID 4711),";
    struct Case {
        const char *what;
        std::string hint;
        bool oneLine;
    };
    for (const Case &c : {Case{"a hint of a usual length", "COM1 = /dev/pts/3 (\xFC" "ber dosdevices/com1) \x96 Pseudo-Terminal", true},
                          Case{"a hint twice as wide as the screen", many, false}}) {
        SCOPED_TRACE(c.what);
        Form1->Edit1->SetHint(AnsiString(c.hint));
        // Shows the tip at once at the field instead of waiting for the hover delay.
        QToolTip::showText(field->mapToGlobal(QPoint(4, 4)), field->toolTip(), field);
        QWidget *tip = ShownTooltip();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(screen.contains(tip->geometry())) << "the hint runs off the screen";
        const int line = QFontMetrics(tip->font()).height();
        // A tip less than two line heights tall counts as one line; the long hint must come out
        // taller.
        EXPECT_EQ(tip->height() < 2 * line, c.oneLine);
        // Hides the tip so the next case starts with none shown.
        QToolTip::hideText();
    }
    // Leaves Edit1 without a hint for the steps that follow.
    Form1->Edit1->SetHint("");
}

// The model decides where a hint's lines break: each line of it on its own,
// one too wide between its words, a command or a path never.
TEST_F(MainWindow, AHintWrapsOnlyALineTooWideAndNeverACommand)
{
    Show();
    QWidget *field = QtWidget(*Form1->Edit1);
    // The width the model wraps hints at on this screen is measured in the tooltip font, the font
    // the tip draws with.
    const int room = HintWrapWidth(FromQRect(field->screen()->availableGeometry()));
    const QFontMetrics metrics(QToolTip::font());
    // Words are added while the line still fits, then extra more. With room 100, a start 50 wide
    // and a word 10 wide, five words fit (60 to 100) and extra 1 gives 110.
    auto wide = [&](const std::string &start, const std::string &word, int extra) {
        std::string line = start;
        while (metrics.horizontalAdvance(ToQString(AnsiString(line + word))) <= room)
            line += word;
        for (int i = 0; i < extra; ++i)
            line += word;
        return line;
    };
    const std::string fits = wide("Au\xDF" "erhalb von COM1\x96" "COM8: COM33 = /dev/ttyUSB0", " x", 0) + ".";
    // Three /d past the limit plus a long path is far too wide, yet it is expected as one line
    // because a command is never broken.
    const std::string command = wide("wine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM2", " /d", 3) +
                                " /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0";
    std::string manyLines;
    // Eleven copies joined by newlines: each line the hint already has stays its own, none joined
    // and none split.
    for (int i = 0; i < 11; ++i)
        manyLines += (i ? "\n" : "") + fits;
    struct Case {
        const char *what;
        std::string hint;
        int lines;
    };
    for (const Case &c : {Case{"a line as wide as the model allows", fits, 1},
                          Case{"eleven such lines", manyLines, 11},
                          Case{"a sentence one word wider", wide("COM1 = /dev/ttyS0 \x96 belegt von", " cat", 1) + ".", 2},
                          Case{"a command wider than that", command, 1}}) {
        SCOPED_TRACE(c.what);
        Form1->Edit1->SetHint(AnsiString(c.hint));
        QTextDocument shown;
        shown.setHtml(field->toolTip());
        const QStringList lines = shown.toPlainText().split('\n');
        EXPECT_EQ(lines.size(), c.lines) << shown.toPlainText().toStdString();
        // Joining with blanks and turning the hint's newlines into blanks must give the same text,
        // so a wrap only turns a blank into a break.
        EXPECT_EQ(lines.join(' '), ToQString(AnsiString(c.hint)).replace('\n', ' ')) << "the whole text, cut nowhere";
        // As shown: no more lines than the model made.
        QToolTip::showText(field->mapToGlobal(QPoint(4, 4)), field->toolTip(), field);
        QWidget *tip = ShownTooltip();
        ASSERT_NE(tip, nullptr);
        // A height under one line more than the model made means Qt added no break of its own.
        EXPECT_LT(tip->height(), (c.lines + 1) * QFontMetrics(tip->font()).height()) << "Qt broke a line of its own";
        QToolTip::hideText();
    }
    Form1->Edit1->SetHint("");
}

TEST_F(MainWindow, TheFieldsMenuIsGerman)
{
    Show();
    // The field widget is a QLineEdit, so its standard menu can be built directly; the caller owns
    // that menu, hence the unique_ptr.
    auto *field = static_cast<QLineEdit *>(QtWidget(*PortFields[0]));
    std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    QStringList entries;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            entries << action->text().remove('&').section('\t', 0, 0);
    EXPECT_EQ(entries, (QStringList{QString::fromUtf8("R\xC3\xBC" "ckg\xC3\xA4ngig"), "Wiederherstellen",
                                    "Ausschneiden", "Kopieren", QString::fromUtf8("Einf\xC3\xBCgen"),
                                    QString::fromUtf8("L\xC3\xB6schen"), QString::fromUtf8("Alles ausw\xC3\xA4hlen")}));
}

}  // namespace

// The button and the panel: what changed since the sweep before, and the
// ports outside COM1..COM8, as their hint and description alike.
TEST_F(MainWindow, TheButtonAndThePanelSayWhatChangedAndWhatLiesOutside)
{
    // One terminal becomes COM1, one COM33 outside the eight fields, and the adapter is linked as
    // COM2 only between sweeps.
    testsupport::PseudoTerminal free1, adapter, outside;
    prefix.Link(1, free1.SlavePath());
    prefix.Link(33, outside.SlavePath());
    Show();
    auto described = [](const TControl *c) { return Accessible(c)->text(QAccessible::Description); };
    auto tooltip = [](const TControl *c) {
        QTextDocument shown;
        shown.setHtml(QtWidget(*c)->toolTip());
        return shown.toPlainText();
    };
    // Before the first sweep, neither the button nor the panel has a hint or a description.
    for (const TControl *c : {static_cast<const TControl *>(Form1->Button1), static_cast<const TControl *>(Form1->GroupBox3)})
        EXPECT_TRUE(described(c).isEmpty() && QtWidget(*c)->toolTip().isEmpty()) << "before the first sweep";

    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    // The line for a port outside COM1..COM8 ends by offering COM2, the number not yet taken.
    const QString outsideLine = ToQString(AnsiString("Au\xDF" "erhalb von COM1\x96" "COM8: COM33 = " + outside.SlavePath() +
                                                     " \x96 Pseudo-Terminal. Programme unter Wine, die nur COM1\x96" "COM8 "
                                                     "anbieten, sehen diesen Anschluss nicht. So erh\xE4lt er die Nummer COM2:"));
    // In the prefix the program looked at (WINEPREFIX), not in Wine's default one.
    const std::string inPrefix = "WINEPREFIX=" + prefix.Root().string() + " ";
    // The /f option makes reg add overwrite an existing value without asking.
    const QString command =
        ToQString(AnsiString(inPrefix + "wine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM2 /d " + outside.SlavePath() + " /f"));
    for (const TControl *c : {static_cast<const TControl *>(Form1->Button1), static_cast<const TControl *>(Form1->GroupBox3)}) {
        SCOPED_TRACE(c->Name().c_str());
        // The description is split at newlines, and each expected line must appear in it whole.
        const QStringList lines = described(c).split('\n');
        EXPECT_TRUE(lines.contains(outsideLine)) << described(c).toStdString();
        EXPECT_TRUE(lines.contains(command)) << described(c).toStdString();
        EXPECT_TRUE(lines.contains(ToQString(AnsiString("Danach Wine beenden, damit es die Nummern beim n\xE4" "chsten Start neu vergibt: " + inPrefix +
                                                                  "wineserver -k"))));
        // A line too wide for the screen breaks at a blank: nothing else differs.
        EXPECT_EQ(tooltip(c).replace('\n', ' '), described(c).replace('\n', ' '))
            << "the hint and the description say the same";
    }

    // The adapter is plugged in: COM2 appears between two sweeps.
    prefix.Link(2, adapter.SlavePath());
    // The second sweep is compared with the first, which had no COM2.
    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    const QString news = ToQString(AnsiString("Neu seit der letzten Diagnose: COM2 = " + adapter.SlavePath() +
                                              " (\xFC" "ber dosdevices/com2) \x96 Pseudo-Terminal"));
    // The news comes first in both the button's and the panel's description.
    EXPECT_EQ(described(Form1->Button1).split('\n').first(), news);
    EXPECT_EQ(described(Form1->GroupBox3).split('\n').first(), news);
    EXPECT_EQ(described(PortFields[1]), news) << "the new field says so too";
    EXPECT_FALSE(described(PortFields[0]).contains("Neu")) << "COM1 was there before";
    EXPECT_FALSE(described(Form1->Button1).contains("So wird er COM2")) << "COM2 is taken now";

    // Reset takes every hint away but keeps the sweep to compare with.
    QTest::mouseClick(QtWidget(*Form1->btnReset), Qt::LeftButton);
    for (const TControl *c : {static_cast<const TControl *>(Form1->Button1), static_cast<const TControl *>(Form1->GroupBox3)})
        EXPECT_TRUE(described(c).isEmpty() && QtWidget(*c)->toolTip().isEmpty()) << "after Reset";
    // Reset kept the earlier sweep, and COM2 is still linked, so the next sweep reports nothing
    // new.
    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    EXPECT_EQ(described(Form1->Button1).split('\n').first(), ToQString(AnsiString("Unver\xE4ndert seit der letzten Diagnose")));
    EXPECT_FALSE(described(PortFields[1]).contains("Neu"));

    // The adapter is unplugged.
    prefix.Unlink(2);
    // With COM2 unlinked, the sweep reports it gone, giving the path it had before.
    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    EXPECT_EQ(described(Form1->Button1).split('\n').first(),
              ToQString(AnsiString("Seit der letzten Diagnose nicht mehr verf\xFCgbar: COM2 = " + adapter.SlavePath() +
                                   " (\xFC" "ber dosdevices/com2) \x96 Pseudo-Terminal")));
}
