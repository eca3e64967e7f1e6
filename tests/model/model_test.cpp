// The component model on a widget set that records what it is told: no
// window system at all.
#include "recording_widget_set.h"
#include "test_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

// Rectangles as failures print them.
static void PrintTo(const TRect &r, std::ostream *out)
{
    *out << r.Left << "," << r.Top << " " << r.Width() << "x" << r.Height();
}

namespace {

// Button1 has TabOrder 0 and Field TabOrder 1, although Field comes first in the description.
// Label1 has no size of its own, and the bar has only a height.
const char *const Nested =
    "object TestForm: TTestForm\n"
    "  Caption = 'Modell'\n"
    "  ClientWidth = 200\n"
    "  ClientHeight = 120\n"
    "  Color = clWhite\n"
    "  object Box: TGroupBox\n"
    "    Left = 4\n"
    "    Top = 4\n"
    "    Width = 150\n"
    "    Height = 80\n"
    "    object Label1: TLabel\n"
    "      Left = 8\n"
    "      Top = 20\n"
    "      Caption = 'COM 1'\n"
    "    end\n"
    "    object Field: TEdit\n"
    "      Left = 50\n"
    "      Top = 16\n"
    "      Width = 90\n"
    "      TabOrder = 1\n"
    "    end\n"
    "    object Button1: TButton\n"
    "      Left = 8\n"
    "      Top = 48\n"
    "      Caption = 'Go'\n"
    "      TabOrder = 0\n"
    "      OnClick = Button1Click\n"
    "    end\n"
    "  end\n"
    "  object Bar: TStatusBar\n"
    "    Height = 19\n"
    "  end\n"
    "end\n";

class Model : public ::testing::Test {
protected:
    Model()
    {
        // Records made while loading are cleared so each test sees only the calls it caused.
        form.LoadFromText(Nested, PublishedOf<TTestForm>());
        Recording().Calls.clear();
    }

    TControl *Find(const char *name) { return static_cast<TControl *>(form.FindComponent(name)); }

    TTestForm form{nullptr};
};

TEST_F(Model, NothingIsToldBeforeTheFormIsRealised)
{
    // Before Show there is no handle, so changes stay in the model and nothing is recorded.
    form.Label1->SetCaption("COM 2");
    Find("Field")->SetColor(clYellow);
    EXPECT_EQ(Recording().Calls, std::vector<std::string>{});
    EXPECT_FALSE(form.HandleAllocated());
}

TEST_F(Model, RealisingMakesHandlesParentFirstInTheOrderOfCreation)
{
    form.Show();
    // Handles are made parent first, depth-first in description order, and the form is shown last.
    const std::vector<std::string> expected{"create TestForm", "create Box",  "create Label1",
                                            "create Field",    "create Button1", "create Bar",
                                            "show TestForm"};
    EXPECT_EQ(Recording().Calls, expected);
    // Button1 has the focus although Field was created before it, because TabOrder decides.
    EXPECT_TRUE(form.Button1->Focused()) << "the first control in tab order has the focus";
    // A second Show must make no second handle.
    form.Show();
    EXPECT_EQ(Recording().Count("create", "Box"), 1) << "a handle is made once";
}

TEST_F(Model, EachChangeReachesItsHandleOnce)
{
    form.Show();
    struct Case {
        const char *what;
        std::function<void()> change;
        std::vector<std::string> told;
    };
    // Cases run in order on the same shown form, each expecting exactly these recorded calls.
    // Bounds equal to the current ones send nothing, and bounds change before font for controls
    // whose size follows their font.
    const Case cases[] = {
        {"a field's colour", [&] { Find("Field")->SetColor(clGreen); }, {"Color Field"}},
        {"a field's text", [&] { Find("Field")->SetText("vorhanden"); }, {"Text Field"}},
        {"a caption", [&] { form.Button1->SetCaption("Los"); }, {"Text Button1"}},
        {"the same bounds again", [&] { form.Button1->SetBounds(8, 48, 75, 25); }, {}},
        {"new bounds", [&] { form.Button1->SetLeft(9); }, {"Bounds Button1"}},
        {"hidden", [&] { form.Button1->SetVisible(false); }, {"Visible Button1"}},
        // Children that take their parent's colour follow it; the field has its own.
        {"a box's colour", [&] { Find("Box")->SetColor(clRed); }, {"Color Box", "Color Label1"}},
        // An autosized label grows with its font, and its handle is told so.
        {"a label's font", [&] { form.Label1->Font()->SetHeight(-13); }, {"Bounds Label1", "Font Label1"}},
        {"a field's font", [&] { Find("Field")->Font()->SetHeight(-13); }, {"Bounds Field", "Font Field"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Calls are cleared before each case so each comparison covers one change only.
        Recording().Calls.clear();
        c.change();
        EXPECT_EQ(Recording().Calls, c.told);
    }
    // The text set in an earlier case survives the later ones.
    EXPECT_EQ(Find("Field")->Text().Bytes(), "vorhanden");
}

TEST_F(Model, ALabelSizesItselfWithTheWidgetSetsMeasures)
{
    // 6 pixels a character, 11 + 3 pixels a line.
    EXPECT_EQ(form.Label1->Width(), 30);
    // "COM 1" is 5 characters at 6 pixels each, giving 30 wide, and a line is 11 + 3 = 14 high.
    EXPECT_EQ(form.Label1->Height(), 14);
    form.Label1->SetCaption("COM 10");
    // "COM 10" has six characters, so 6 × 6 = 36.
    EXPECT_EQ(form.Label1->Width(), 36);
}

// Bounds that follow the text or the font reach the shown control; before
// the form is shown they only change.
TEST_F(Model, AnAutosizedLabelsNewBoundsReachItsHandle)
{
    form.Label1->Font()->SetHeight(-15);
    // Font height -15 gives a line of 15 + 3 = 18. Nothing is recorded because the form is not
    // shown.
    EXPECT_EQ(form.Label1->Height(), 18);
    EXPECT_EQ(Recording().Calls, std::vector<std::string>{});
    form.Show();
    Recording().Calls.clear();
    form.Label1->Font()->SetHeight(-21);
    // -21 gives 21 + 3 = 24.
    EXPECT_EQ(form.Label1->Height(), 24);
    form.Label1->SetCaption("COM 10");
    EXPECT_EQ(form.Label1->Width(), 36);
    form.Label1->SetCaption("COM 11");
    // The font change sends Bounds then Font. "COM 10" widens the label from 30 to 36 and sends
    // Bounds then Text. "COM 11" keeps 36 and sends only Text.
    const std::vector<std::string> expected{"Bounds Label1", "Font Label1", "Bounds Label1", "Text Label1",
                                            "Text Label1"};
    EXPECT_EQ(Recording().Calls, expected) << "the same width again is no new bounds";
}

// Screen readers call a field by the first label that names it.
TEST_F(Model, AFieldIsCalledByTheLabelThatNamesIt)
{
    EXPECT_EQ(AccessibleName(*Find("Field")).Bytes(), "");
    // Linking Label1 to Field makes the label's caption the field's accessible name.
    form.Label1->SetFocusControl(static_cast<TWinControl *>(Find("Field")));
    EXPECT_EQ(AccessibleName(*Find("Field")).Bytes(), "COM 1");
    EXPECT_EQ(LabelOf(*Find("Field")), form.Label1);
    EXPECT_EQ(AccessibleName(*form.Button1).Bytes(), "") << "a control no label names";
}

// A hint wraps only when it is wider than nine tenths of the free screen.
TEST(Hints, WrapPastNineTenthsOfTheWorkArea)
{
    // TRect is left, top, right, bottom. A width of 1024 gives 921.6, truncated to 921, and 848 -
    // 48 = 800 gives 720.
    EXPECT_EQ(HintWrapWidth({0, 0, 1024, 738}), 921);
    EXPECT_EQ(HintWrapWidth({48, 24, 848, 624}), 720) << "only the width counts";
}

// The lines a tooltip shows, 60 pixels wide at most (ten characters).
TEST(Hints, EachLineBreaksOnItsOwnAtBlanksAndNeverACommandOrAPath)
{
    // Six pixels per character, so the limit of 60 is ten characters.
    const auto width = [](const AnsiString &Line) { return 6 * Line.Length(); };
    struct Case {
        const char *what;
        const char *hint;
        std::vector<std::string> lines;
    };
    // A trailing line break yields a final empty line. "So wird er" is exactly ten characters and
    // fits. A word with slashes stays whole even when too wide, and a line that looks like a
    // command, ends in a path or holds a registry key is not broken at all.
    for (const Case &c : std::vector<Case>{
             {"a line that fits", "COM1 frei.", {"COM1 frei."}},
             {"lines that fit each", "COM1 frei.\nCOM2 frei.\n", {"COM1 frei.", "COM2 frei.", ""}},
             {"a sentence too wide, at its blanks", "So wird er COM2 am Ende.", {"So wird er", "COM2 am", "Ende."}},
             {"a path inside a sentence stays whole", "Ist /dev/ttyUSB0 da?", {"Ist", "/dev/ttyUSB0", "da?"}},
             {"a command", "wineserver -k now -k", {"wineserver -k now -k"}},
             {"a line ending in a path", "/d /dev/serial/by-id/usb-x", {"/d /dev/serial/by-id/usb-x"}},
             {"a registry key", "reg add HKLM\\Software", {"reg add HKLM\\Software"}},
         }) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        for (const AnsiString &line : HintLines(c.hint, 60, width))
            lines.push_back(line.Bytes());
        EXPECT_EQ(lines, c.lines);
    }
}

// A control's copy goes to the clipboard whole; one without offers nothing.
TEST_F(Model, AControlsCopyGoesToTheClipboardWhole)
{
    // With no copy text set, nothing reaches the clipboard.
    form.Button1->CopyToClipboard();
    EXPECT_EQ(std::count(Recording().Calls.begin(), Recording().Calls.end(), "clipboard"), 0);
    form.Button1->SetCopyText("Neu: COM2\nCOM1 = /dev/ttyS0 \x96 frei");
    form.Button1->CopyToClipboard();
    // The whole copy text, including its line break and Windows-1252 byte, reaches the clipboard
    // unchanged.
    EXPECT_EQ(Recording().Clipboard.Bytes(), "Neu: COM2\nCOM1 = /dev/ttyS0 \x96 frei");
    EXPECT_EQ(form.Button1->Hint().Bytes(), "") << "the copy is no hint";
}

TEST_F(Model, TheStatusBarDocksAtTheClientAreasBottom)
{
    form.Show();
    TControl *bar = Find("Bar");
    // The client height of 120 less the bar's 19 gives 101, and the width is the client's 200.
    EXPECT_EQ(bar->Top(), 101);
    EXPECT_EQ(bar->Width(), 200);
    form.ClientResized(300, 60);
    // After the resize, 60 - 19 = 41, and the width follows to 300.
    EXPECT_EQ(bar->Top(), 41);
    EXPECT_EQ(bar->Width(), 300);
    EXPECT_EQ(form.DockedHeight(), 19);
    // Box ends at 4 + 80 = 84, and the bar adds 19, giving 103, more than the 60-pixel client, so
    // there is something to scroll.
    EXPECT_EQ(form.ScrollHeight(), 84 + 19) << "the content and the docked bar below it";
}

TEST_F(Model, ClosingTheMainFormEndsTheLoop)
{
    // CreateForm loads the form from the description registered under its class name.
    Recording().Forms["TTestForm"] = Nested;
    Application->CreateForm(&TestForm);
    std::unique_ptr<TTestForm> main(TestForm);
    // The first posted task closes the main form. The second must never run, because closing the
    // main form ends the loop before it.
    Recording().Post([] { TestForm->Close(); });
    Recording().Post([] { ADD_FAILURE() << "the loop went on after the main form closed"; });
    main->Show();
    Recording().Run();
    EXPECT_EQ(Recording().Count("close", "TestForm"), 1);
}

TEST(Placement, AWindowStaysWhereItWasDesignedWhileItFitsAndIsOnlyThenCutDown)
{
    const TRect work{0, 0, 1024, 738};  // a 1024 x 768 screen less a 30-pixel panel
    struct Case {
        const char *what;
        TRect designed, placed;
    };
    const Case cases[] = {
        {"fits", {120, 154, 870, 615}, {120, 154, 870, 615}},
        {"touches the right and bottom edges", {120, 154, 1024, 738}, {120, 154, 1024, 738}},
        {"too wide: moved left", {120, 154, 1100, 615}, {44, 154, 1024, 615}},
        {"wider than the screen: at its left edge, cut", {120, 154, 1300, 615}, {0, 154, 1024, 615}},
        {"too high: moved up", {120, 154, 870, 850}, {120, 42, 870, 738}},
        {"too large both ways", {120, 154, 1249, 892}, {0, 0, 1024, 738}},
        {"left of the work area: moved right", {-50, 154, 700, 615}, {0, 154, 750, 615}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TRect placed = PlaceInWorkArea(c.designed, work);
        EXPECT_EQ(placed, c.placed);
    }
    // A work area that does not start at the origin: a panel on the left and top.
    EXPECT_EQ(PlaceInWorkArea({120, 154, 1249, 954}, {48, 24, 1024, 768}), (TRect{48, 24, 1024, 768}));
    EXPECT_EQ(PlaceInWorkArea({120, 154, 700, 500}, {200, 0, 1024, 768}), (TRect{200, 154, 780, 500}));
}

TEST(ModelErrors, AControlWithoutParentCannotBeShown)
{
    TTestForm owner(nullptr);
    auto *orphan = new TButton(&owner);
    orphan->SetName("Orphan");
    try {
        // Realising a control with an owner but no parent throws an error naming the control, and
        // leaves no handle.
        orphan->Realise();
        FAIL() << "realised";
    } catch (const Exception &error) {
        EXPECT_STREQ(error.what(), "Orphan has no parent window to be shown in");
    }
    EXPECT_FALSE(orphan->HandleAllocated());
}

TEST(ModelErrors, ADescriptionErrorNamesItsLine)
{
    TTestForm form(nullptr);
    try {
        form.LoadFromText("object TestForm: TTestForm\n  Left = 1\n  Top = \nend\n", PublishedOf<TTestForm>());
        FAIL() << "loaded";
    } catch (const EParserError &error) {
        EXPECT_STREQ(error.what(), "line 4: expected a value but found 'end'");
    }
}

TEST(ModelErrors, AnErrorInAHandlerGoesToTheMessageBox)
{
    TTestForm form(nullptr);
    form.LoadFromText(Nested, PublishedOf<TTestForm>());
    form.Raise = "Das ging schief";
    Recording().Calls.clear();
    // The error thrown from the click's handler is caught by Dispatch and shown as a message. That
    // message is the only recorded call.
    Application->Dispatch([&] { form.Button1->Click(); });
    EXPECT_EQ(Recording().Calls, std::vector<std::string>{"message Modeltests: Das ging schief"});
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Creates the widget set before any test, so every form built in the tests has one to talk to.
    WidgetSet();
    int result = RUN_ALL_TESTS();
    // Finalize runs once, after all tests.
    Application->Finalize();
    return result;
}
