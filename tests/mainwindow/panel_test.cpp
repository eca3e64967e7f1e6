// The diagnosis panel: what a user sees after start, sweeps and resets.
#include "window_fixture.h"
#include "QtWidgetSet.h"

#include <QTest>

using namespace testsupport;

namespace {

// Yellow marks an untested field, green a free port and red a held or missing one.
const QColor Yellow(255, 255, 0), Green(0, 128, 0), Red(255, 0, 0);
const std::string Available = "vorhanden";
// Windows-1252 bytes with a leading blank, 16 bytes in all.
const std::string NotAvailable = " nicht verf\xFCgbar";

struct Expected {
    QColor colour;
    std::string text;
};

TEST_F(MainWindow, StartsWithEightYellowEmptyFieldsAndNeverShowsEdit1)
{
    // Checked before Show: the field is already empty right after the fixture created the form.
    EXPECT_EQ(Form1->Edit5->Text().Bytes(), "") << "FormCreate ran before the window was shown";
    Show();
    const TEdit *edits[] = {Form1->Edit1, Form1->Edit2, Form1->Edit3, Form1->Edit4,
                            Form1->Edit5, Form1->Edit6, Form1->Edit7, Form1->Edit8};
    for (int i = 0; i < 8; ++i) {
        // PortFields[i] is Edit(i+1), so index i stands for COM(i+1) throughout these tests.
        EXPECT_EQ(PortFields[i], edits[i]);
        EXPECT_EQ(Field(i)->text(), "");
        EXPECT_EQ(FieldColour(i), Yellow);
    }
}

TEST_F(MainWindow, SweepShowsFreePortsGreenAndHeldOrMissingOnesRed)
{
    // Only COM1, COM2 and COM8 are linked to devices, so COM3 to COM7 are missing and show red.
    // COM2 is held by another process and shows red too.
    PseudoTerminal free1, held2, free8;
    prefix.Link(1, free1.SlavePath());
    prefix.Link(2, held2.SlavePath());
    prefix.Link(8, free8.SlavePath());
    HolderProcess other(held2.SlavePath(), HoldMode::PlainOpen);
    Show();

    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    const Expected green{Green, Available}, red{Red, NotAvailable};
    const std::vector<Expected> picture{green, red, red, red, red, red, red, green};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("COM" + std::to_string(i + 1));
        EXPECT_EQ(PortFields[i]->Text().Bytes(), picture[i].text);
        EXPECT_EQ(FieldColour(i), picture[i].colour);
    }
    EXPECT_EQ(PortFields[2]->Text().Bytes().size(), 16u) << "a blank before nicht verf\xFCgbar's 15 letters";
    EXPECT_EQ(Field(2)->text(), QString::fromUtf8(" nicht verf\xC3\xBCgbar"));
    EXPECT_EQ(Field(0)->text(), "vorhanden");

    // COM8 stays held until the next sweep, and Reset leaves it so.
    EXPECT_EQ(DescriptorsOn(free8.SlavePath()), 1);
    EXPECT_FALSE(CreateFileInChild(8));
    QTest::mouseClick(QtWidget(*Form1->btnReset), Qt::LeftButton);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Field(i)->text(), "");
        EXPECT_EQ(FieldColour(i), Yellow);
    }
    EXPECT_EQ(DescriptorsOn(free8.SlavePath()), 1) << "Reset let go of COM8";

    // A second sweep gives the same picture; COM8 was closed before it was probed.
    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("second sweep, COM" + std::to_string(i + 1));
        EXPECT_EQ(PortFields[i]->Text().Bytes(), picture[i].text);
        EXPECT_EQ(FieldColour(i), picture[i].colour);
    }
    // One descriptor, not two, shows that COM8 was closed before being probed again, while COM1 is
    // left closed.
    EXPECT_EQ(DescriptorsOn(free8.SlavePath()), 1);
    EXPECT_EQ(DescriptorsOn(free1.SlavePath()), 0);
}

TEST_F(MainWindow, MachineWithoutSerialPortsShowsEveryFieldRed)
{
    Show();
    // With no links in the prefix every probe fails, so all eight fields show the red text.
    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(PortFields[i]->Text().Bytes(), NotAvailable);
        EXPECT_EQ(FieldColour(i), Red);
    }
}

TEST_F(MainWindow, TypedTextStaysUntilTheNextSweepOrReset)
{
    Show();
    // Text typed into a field reaches the model's Text, and the sweep overwrites it.
    QTest::mouseClick(Field(3), Qt::LeftButton);
    QTest::keyClicks(Field(3), "abc");
    EXPECT_EQ(PortFields[3]->Text().Bytes(), "abc");
    QTest::mouseClick(QtWidget(*Form1->Button1), Qt::LeftButton);
    EXPECT_EQ(PortFields[3]->Text().Bytes(), NotAvailable);

    // No click comes first here, so the keys are appended to the sweep's text rather than
    // replacing it.
    QTest::keyClicks(Field(5), "xyz");
    EXPECT_EQ(PortFields[5]->Text().Bytes(), NotAvailable + "xyz");
    QTest::mouseClick(QtWidget(*Form1->btnReset), Qt::LeftButton);
    EXPECT_EQ(PortFields[5]->Text().Bytes(), "");
    EXPECT_EQ(Field(5)->text(), "");
}

}  // namespace
