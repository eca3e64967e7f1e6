/*
 * Converts the model's single-byte texts between Windows-1252 and UTF-16 for the Win32 calls, and
 * words Win32 failures together with their error numbers.
 */
#include "Win32Text.h"

#include <windows.h>

namespace {
// The program's texts are Windows-1252 whatever the system's ANSI code page.
constexpr UINT CodePage = 1252;
}  // namespace

std::wstring ToWide(const AnsiString &Text)
{
    if (Text.IsEmpty())
        return {};
    // The first call only measures; the second fills a buffer of exactly that length.
    const int length = MultiByteToWideChar(CodePage, 0, Text.c_str(), Text.Length(), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CodePage, 0, Text.c_str(), Text.Length(), wide.data(), length);
    return wide;
}

std::optional<char> WideToAnsi(wchar_t Unit)
{
    char byte[4];
    BOOL usedDefault = FALSE;
    // With no best fit, a unit that has no exact byte sets usedDefault and gives nothing; for
    // example, U+0100 gives nullopt.
    const int length = WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, &Unit, 1, byte, sizeof byte, nullptr,
                                           &usedDefault);
    if (length != 1 || usedDefault)
        return std::nullopt;
    return byte[0];
}

AnsiString FromWide(const std::wstring &Text)
{
    std::string bytes;
    bytes.reserve(Text.size());
    for (wchar_t unit : Text)
        bytes += WideToAnsi(unit).value_or('?');
    return AnsiString(bytes);
}

std::string Win32Failure(const std::string &What, unsigned long Error)
{
    // For example, ("x", 5) gives "x (error 5)".
    return Error == 0 ? What : What + " (error " + std::to_string(Error) + ")";
}
