// The diagnosis taken out of the window: the button's and the panel's menu
// entry and Ctrl+C put it on the clipboard; the fields keep their own.
#include "window_fixture.h"
#include "QtWidgetSet.h"

#include "QtConvert.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

namespace {

// The popup menu shown now, if any.
QMenu *ShownMenu()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
            return menu;
    return nullptr;
}

QStringList Entries(const QMenu &menu)
{
    QStringList entries;
    for (QAction *action : menu.actions())
        if (!action->isSeparator())
            entries << action->text().remove('&').section('\t', 0, 0);
    return entries;
}

void RightClick(QWidget *widget)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), widget->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(widget, &event);
}

// The button's hint, then each field's state and hint, COM1 to COM8.
QString WholeDiagnosis()
{
    QStringList lines{ToQString(Form1->Button1->Hint())};
    for (TEdit *field : PortFields)
        lines << ToQString(AnsiString(field->Text() == "vorhanden" ? "vorhanden: " : "nicht verf\xFCgbar: ") + field->Hint());
    return lines.join('\n');
}

TEST_F(MainWindow, TheMenuEntryAndCtrlCCopyTheWholeDiagnosis)
{
    testsupport::PseudoTerminal free1, outside;
    prefix.Link(1, free1.SlavePath());
    prefix.Link(33, outside.SlavePath());
    Show();
    QClipboard *clipboard = QGuiApplication::clipboard();
    RightClick(QtWidget(*Form1->Button1));
    EXPECT_EQ(ShownMenu(), nullptr) << "before the first sweep there is nothing to copy";

    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    ASSERT_FALSE(Form1->Button1->Hint().IsEmpty());
    // The panel's menu comes on its labels too: they are part of it.
    for (const TControl *c : {static_cast<const TControl *>(Form1->Button1), static_cast<const TControl *>(Form1->Label1)}) {
        SCOPED_TRACE(c->Name().c_str());
        clipboard->clear();
        RightClick(QtWidget(*c));
        QMenu *menu = ShownMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Entries(*menu), QStringList{"Diagnose kopieren"});
        menu->actions().first()->trigger();
        menu->close();
        EXPECT_EQ(clipboard->text(), WholeDiagnosis());
    }
    EXPECT_TRUE(clipboard->text().contains(ToQString(AnsiString("COM33 = " + outside.SlavePath()))));
    EXPECT_TRUE(clipboard->text().endsWith(ToQString(AnsiString("nicht verf\xFCgbar: COM8 \x96 Nummer nicht vergeben"))));

    clipboard->clear();
    QtWidget(*Form1->Button1)->setFocus();
    QTest::keyClick(QtWidget(*Form1->Button1), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), WholeDiagnosis()) << "Ctrl+C on the button";

    // A field keeps its own menu and its own Ctrl+C: its text.
    clipboard->clear();
    QTest::keyClick(QtWidget(*Form1->Button1), Qt::Key_Tab);
    ASSERT_TRUE(Field(0)->hasFocus());
    QTest::keyClick(Field(0), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QString("vorhanden"));
    RightClick(Field(0));
    QMenu *menu = ShownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Entries(*menu).contains("Kopieren")) << Entries(*menu).join(", ").toStdString();
    EXPECT_FALSE(Entries(*menu).contains("Diagnose kopieren"));
    menu->close();

    QTest::mouseClick(QtWidget(*Form1->btnReset), Qt::LeftButton);
    RightClick(QtWidget(*Form1->Button1));
    EXPECT_EQ(ShownMenu(), nullptr) << "after Reset there is nothing to copy";
}

}  // namespace
