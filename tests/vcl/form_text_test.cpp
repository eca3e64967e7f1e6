// The text form format: what the reader takes, and what it refuses with the line.
#include "FormText.h"
#include "Forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Returns the first property with that name. A throw from a check escapes the loop, since checks
// run outside the try, and gtest records the test as failed with the uncaught exception.
const TFormValue &ValueOf(const TFormObject &object, const std::string &name)
{
    for (const TFormProperty &property : object.Properties)
        if (property.Name == name)
            return property.Value;
    throw std::runtime_error("no property " + name);
}

using Kind = TFormValue::TKind;

TEST(FormText, GoodInputs)
{
    struct Case {
        const char *what;
        const char *text;
        std::function<void(const TFormObject &)> check;
    };
    // Each check runs only after the name "A" and class "TA" were checked.
    const Case cases[] = {
        {"integers, negative and hex", "object A: TA\n X = 12\n Y = -11\n Z = $FF\nend",
         [](const TFormObject &o) {
             EXPECT_EQ(ValueOf(o, "X").Integer, 12);
             EXPECT_EQ(ValueOf(o, "Y").Integer, -11);
             // A $ prefix reads hex: $FF gives 255.
             EXPECT_EQ(ValueOf(o, "Z").Integer, 255);
         }},
        {"floats", "object A: TA\n F = 1.5\n G = 2E3\nend",
         [](const TFormObject &o) {
             EXPECT_EQ(ValueOf(o, "F").Kind, Kind::Float);
             EXPECT_DOUBLE_EQ(ValueOf(o, "F").Float, 1.5);
             // 2E3 has no point, but its exponent still makes it a float of 2000.
             EXPECT_DOUBLE_EQ(ValueOf(o, "G").Float, 2000);
         }},
        {"strings with '', #nnn and + across lines",
         "object A: TA\n S = 'it''s'#32'f'#252'r' +\n   ' more'\n E = ''\n C = #$41\nend",
         [](const TFormObject &o) {
             // 'it''s' doubles the quote to hold one, #32 adds a space, #252 adds byte 0xFC, and
             // the + joins ' more' from the next line.
             EXPECT_EQ(ValueOf(o, "S").Text, "it's f\xFCr more");
             EXPECT_EQ(ValueOf(o, "E").Text, "");
             EXPECT_EQ(ValueOf(o, "C").Text, "A");
         }},
        {"code units beyond Latin-1 become their Windows-1252 byte", "object A: TA\n S = #8364#8211\nend",
         [](const TFormObject &o) { EXPECT_EQ(ValueOf(o, "S").Text, "\x80\x96"); }},
        {"identifiers and dotted names", "object A: TA\n Font.Color = clRed\n OnClick = Form1.Go\nend",
         [](const TFormObject &o) {
             EXPECT_EQ(ValueOf(o, "Font.Color").Kind, Kind::Identifier);
             EXPECT_EQ(ValueOf(o, "Font.Color").Text, "clRed");
             EXPECT_EQ(ValueOf(o, "OnClick").Text, "Form1.Go");
         }},
        {"sets, empty and full", "object A: TA\n S = []\n T = [fsBold, fsUnderline]\nend",
         [](const TFormObject &o) {
             EXPECT_EQ(ValueOf(o, "S").Kind, Kind::Set);
             EXPECT_TRUE(ValueOf(o, "S").Names.empty());
             EXPECT_EQ(ValueOf(o, "T").Names, (std::vector<std::string>{"fsBold", "fsUnderline"}));
         }},
        {"lists", "object A: TA\n L = (\n  'a'\n  'b')\nend",
         [](const TFormObject &o) {
             ASSERT_EQ(ValueOf(o, "L").Values.size(), 2u);
             EXPECT_EQ(ValueOf(o, "L").Values[1].Text, "b");
         }},
        {"collections", "object A: TA\n P = <\n  item\n   W = 50\n   T = 'x'\n  end\n  item\n  end>\nend",
         [](const TFormObject &o) {
             const auto &items = ValueOf(o, "P").Items;
             ASSERT_EQ(items.size(), 2u);
             EXPECT_EQ(items[0].Properties.size(), 2u);
             // Items keep their properties in written order, W before T.
             EXPECT_EQ(items[0].Properties[0].Value.Integer, 50);
             EXPECT_TRUE(items[1].Properties.empty());
         }},
        {"binary over several lines", "object A: TA\n D = {\n  0A0B\n  ff 10}\nend",
         [](const TFormObject &o) {
             // Hex pairs may be split by spaces and line ends, and lower-case digits count too.
             EXPECT_EQ(ValueOf(o, "D").Bytes, (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF, 0x10}));
         }},
        {"nested objects with their lines", "object A: TA\n object B: TB\n  object C: TC\n  end\n end\n object D: TD\n end\nend",
         [](const TFormObject &o) {
             ASSERT_EQ(o.Children.size(), 2u);
             EXPECT_EQ(o.Children[0].Name, "B");
             EXPECT_EQ(o.Children[0].Children[0].ClassName, "TC");
             // Lines count from 1, so "object C" on the text's third line gives 3.
             EXPECT_EQ(o.Children[0].Children[0].Line, 3);
             EXPECT_EQ(o.Children[1].ClassName, "TD");
         }},
        {"windows line ends", "object A: TA\r\n X = 1\r\nend\r\n",
         [](const TFormObject &o) { EXPECT_EQ(ValueOf(o, "X").Integer, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFormObject object;
        try {
            // #nnn code units are turned into bytes by the widget set's AnsiFromUnicode; a unit
            // for which it gives nothing is refused.
            object = ParseFormText(c.text, [](char16_t Unit) { return WidgetSet().AnsiFromUnicode(Unit); });
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
            // A case that threw skips the name and class checks, so one failure does not bring
            // more.
            continue;
        }
        EXPECT_EQ(object.Name, "A");
        EXPECT_EQ(object.ClassName, "TA");
        c.check(object);
    }
}

TEST(FormText, MalformedInputsNameTheLineAndWhatWasExpected)
{
    struct Case {
        const char *what;
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"no object", "X = 1", "line 1: expected 'object' but found 'X'"},
        {"no class after colon", "object A:\nend", "line 2: expected a class name after ':' but found 'end'"},
        {"missing =", "object A: TA\n X 1\nend", "line 2: expected '=' after X but found '1'"},
        {"missing value", "object A: TA\n X =\nend", "line 3: expected a value but found 'end'"},
        {"open string", "object A: TA\n S = 'abc\nend", "line 2: expected a closing quote but found the end of the line"},
        {"raw non-ASCII in a string", "object A: TA\n S = 'f\xC3\xBCr'\nend", "line 2: expected a printable ASCII character (write others as #nnn) but found byte 195"},
        {"dangling +", "object A: TA\n S = 'a' +\nend", "line 3: expected a string but found 'end'"},
        {"code unit without a Windows-1252 byte", "object A: TA\n S = #1000\nend", "line 2: expected a character that Windows-1252 can hold"},
        {"set without ]", "object A: TA\n S = [fsBold\nend", "line 3: expected ',' or ']' but found 'end'"},
        {"collection without end", "object A: TA\n P = <\n item\n  W = 1\n>\nend", "line 5: expected a property or 'end' but found '>'"},
        {"odd hex digits", "object A: TA\n D = {ABC}\nend", "line 2: expected a second hex digit but found '}'"},
        {"not hex", "object A: TA\n D = {AZ}\nend", "line 2: expected a hex digit or '}' but found 'Z'"},
        {"missing end", "object A: TA\n X = 1\n", "line 3: expected a property, 'object' or 'end' but found the end of the text"},
        {"text after the end", "object A: TA\nend\nobject B: TB\nend", "line 3: expected the end of the description but found 'object'"},
        {"number glued to a name", "object A: TA\n X = 12ab\nend", "line 2: expected a number but found 'ab'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseFormText(c.text, [](char16_t Unit) { return WidgetSet().AnsiFromUnicode(Unit); });
            // Reached only when ParseFormText returned; an exception other than EParserError
            // escapes the test.
            ADD_FAILURE() << "accepted";
        } catch (const EParserError &error) {
            // Only the prefix is compared, so a message may go on past the expected text, as the
            // Windows-1252 case has no "but found" part.
            EXPECT_EQ(std::string(error.what()).substr(0, std::strlen(c.message)), c.message);
        }
    }
}

}  // namespace
