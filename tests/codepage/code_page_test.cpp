#include "CodePage.h"

#include <gtest/gtest.h>

#include <string>

// Names and paths from the system reach the window through Windows-1252:
// what it cannot show becomes one '?', and nothing after it is lost.
TEST(CodePage, Utf8ToAnsiKeepsWhatFollowsAnythingItCannotShow)
{
    struct Case {
        const char *what;
        std::string utf8;
        std::string ansi;
    };
    const Case cases[] = {
        {"German and the euro sign", "Ger\xC3\xA4te \xE2\x82\xAC", "Ger\xE4te \x80"},
        {"a character Windows-1252 lacks", "a\xE2\x86\x92" "b", "a?b"},
        {"a Latin-1 byte in a name", "caf\xE9 bar", "caf? bar"},
        {"stray bytes before text", "\xFF\xFE(PID 1)", "??" "(PID 1)"},
        {"a lead byte followed by a newline", "L\n\xE9" "end", "L\n?end"},
        {"a sequence cut short at the end", "x\xC3", "x?"},
        {"a stray continuation byte", "a\x80" "b", "a?b"},
        {"an overlong encoding", "a\xC0\xAF" "b", "a??b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.what;
}
