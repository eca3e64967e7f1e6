// The application object around the forms, on Qt.
#include "test_form.h"
#include "QtWidgetSet.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

TEST(Application, CreateFormStoresTheFormFirstAndMakesTheFirstOneMain)
{
    // Needs that no earlier test left a main form behind.
    ASSERT_EQ(Application->MainForm(), nullptr);
    Application->CreateForm(&TestForm);
    EXPECT_EQ(TestForm->Created, 1) << "OnCreate runs once";
    EXPECT_TRUE(TestForm->StoredBeforeLoad) << "the variable was set only after loading";
    EXPECT_EQ(Application->MainForm(), TestForm);
    TTestForm *first = TestForm;
    Application->CreateForm(&TestForm);
    EXPECT_EQ(Application->MainForm(), first);
    // Once the main form is deleted, MainForm() is null again, so later tests start with no main
    // form.
    delete TestForm;
    delete first;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(Application, TitleIsTheProgramFileNameInItsCase)
{
    // This program is vcl_tests; its first letter keeps its case.
    EXPECT_EQ(Application->Title().Bytes(), "vcl_tests");
}

TEST(Application, AnErrorInAHandlerIsShownAndTheLoopGoesOn)
{
    Application->CreateForm(&TestForm);
    std::unique_ptr<TTestForm> form(TestForm);
    form->Show();
    form->Raise = "Das ging schief";

    std::vector<QString> shown;
    QTimer closer;
    // The box runs its own modal loop inside mouseClick; this 20 ms timer fires within that loop,
    // records the text and closes the box so that the click returns.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown.push_back(box->text());
            box->close();
        }
    });
    closer.start(20);
    QTest::mouseClick(QtWidget(*form->Button1), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Das ging schief");

    form->Raise.clear();
    QTest::mouseClick(QtWidget(*form->Button1), Qt::LeftButton);
    // Clicks counts both clicks, the one whose handler raised included, so the loop went on
    // delivering events after showing the error.
    EXPECT_EQ(form->Clicks, 2) << "events stopped after the error";
    EXPECT_EQ(shown.size(), 1u);
}

TEST(Application, AnErrorBeforeTheLoopIsShownAndEndsTheProgram)
{
    // The offscreen platform needs no display, and 2>&1 puts the program's stderr into the read
    // output with its watcher's lines.
    std::FILE *run = popen("QT_QPA_PLATFORM=offscreen " BROKEN_FORM_APP " 2>&1", "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, run))
        output += buffer;
    int status = pclose(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status;
    // The program's watcher prints each box's text after "message box: ", so this finds the error
    // that the loader shows.
    EXPECT_NE(output.find("message box: line 3: TBrokenForm has no property Colour"), std::string::npos)
        << output;
}

}  // namespace
