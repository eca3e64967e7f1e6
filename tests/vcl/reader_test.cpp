// Reading descriptions into forms: what the reader refuses, and what it binds.
#include "test_form.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Returns the exception's message, or "(loaded)", so a description that loads never matches an
// expected error.
std::string LoadError(const std::string &description)
{
    TTestForm form(nullptr);
    try {
        form.LoadFromText(description, PublishedOf<TTestForm>());
    } catch (const Exception &error) {
        return error.what();
    }
    return "(loaded)";
}

// Head opens the form without closing it; each case adds its own end.
const std::string Head = "object TestForm: TTestForm\n";
// Body holds the two children TTestForm declares, five lines, so a case that adds it fails only
// for its own reason.
const std::string Body =
    "  object Label1: TLabel\n  end\n  object Button1: TButton\n    OnClick = Button1Click\n  end\n";

TEST(Reader, DescriptionsThatDoNotFitTheirClassesAreRefused)
{
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    };
    const Case cases[] = {
        {"another form's description", "object F: TOther\nend", "line 1: the description is of class TOther, not of TTestForm"},
        {"unknown class", Head + Body + "  object X: TFoo\n  end\nend", "line 7: unknown class TFoo"},
        {"unknown property", Head + "  Foo = 1\n" + Body + "end", "line 2: TTestForm has no property Foo"},
        {"unknown property of a child", Head + "  object Label1: TLabel\n    Spin = 3\n  end\nend", "line 3: TLabel has no property Spin"},
        {"handler the form lacks", Head + "  OnCreate = Missing\n" + Body + "end", "line 2: TTestForm has no handler Missing for OnCreate"},
        {"field the description lacks", Head + "  object Button1: TButton\n  end\nend", "TTestForm declares Label1, which its description lacks"},
        {"field of another class", Head + "  object Label1: TButton\n  end\n  object Button1: TButton\n  end\nend", "TTestForm.Label1 is declared of another class than the description's TButton"},
        {"a string for a number", Head + "  Left = 'x'\n" + Body + "end", "line 2: Left: expected an integer, not a string"},
        {"an unknown colour", Head + "  Color = clPurple\n" + Body + "end", "line 2: Color: expected a colour name such as clRed, or an integer"},
        {"an unknown boolean", Head + "  Visible = Maybe\n" + Body + "end", "line 2: Visible: expected one of True, False"},
        {"an unknown font style", Head + "  Font.Style = [fsShiny]\n" + Body + "end", "line 2: Font.Style: expected fsBold, fsItalic, fsUnderline or fsStrikeOut, not fsShiny"},
        {"a picture of an unknown kind", Head + Body + "  object I: TImage\n    Picture.Data = {03544258}\n  end\nend", "line 8: Picture.Data: expected a picture (unknown picture kind 'TBX')"},
        {"a picture that is no JPEG", Head + Body + "  object I: TImage\n    Picture.Data = {0A544A504547496D61676503000000414243}\n  end\nend", "line 8: Picture.Data: expected a picture (JPEG error #"},
        {"a status bar asked for one simple panel", Head + Body + "  object S: TStatusBar\n    SimplePanel = True\n  end\nend", "line 8: SimplePanel: expected one of False"},
        {"two components of one name", Head + Body + "  object Label1: TLabel\n  end\nend", "line 7: a second component named Label1"},
        {"controls inside a label", Head + "  object Label1: TLabel\n    object B: TButton\n    end\n  end\nend", "line 3: TLabel cannot hold controls"},
        {"a malformed description", Head + "  Left = \nend", "line 3: expected a value but found 'end'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string message = LoadError(c.text);
        // Only the message's start is compared, so the JPEG case can leave libjpeg's code open.
        EXPECT_EQ(message.substr(0, std::strlen(c.message)), c.message) << message;
    }
}

TEST(Reader, FieldsAndHandlersAreBoundByName)
{
    TTestForm form(nullptr);
    // 'T'#252'r' joins quoted parts with character code 252, which the caption stores as the
    // single byte 0xFC.
    form.LoadFromText(Head + "  Caption = 'T'#252'r'\n" + Body + "end", PublishedOf<TTestForm>());
    ASSERT_NE(form.Label1, nullptr);
    ASSERT_NE(form.Button1, nullptr);
    EXPECT_EQ(form.Caption().Bytes(), "T\xFCr");
    // Children read into the form get it as both parent and owner.
    EXPECT_EQ(form.Label1->Parent(), &form);
    EXPECT_EQ(form.Label1->Owner(), &form);
    // Click() runs Button1Click because the description's OnClick names it and
    // PublishedOf<TTestForm> publishes it under that name.
    form.Button1->Click();
    EXPECT_EQ(form.Clicks, 1);
    // Without OnCreate in the description the event stays unset and tests false.
    EXPECT_FALSE(form.OnCreate()) << "no OnCreate in this description";
}

}  // namespace
