#include "CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace {

// One conversion descriptor, closed when done.
class TConverter {
public:
    TConverter(const char *to, const char *from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~TConverter() { iconv_close(cd_); }
    TConverter(const TConverter &) = delete;
    TConverter &operator=(const TConverter &) = delete;

    // Converts `in`; at a sequence it cannot convert, appends `replacement`
    // and skips `skip(in)` bytes.
    template <class Skip>
    std::string Convert(std::string_view in, std::string_view replacement, Skip skip)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        std::string out;
        char buffer[256];
        char *src = const_cast<char *>(in.data());
        std::size_t left = in.size();
        while (left > 0) {
            char *dst = buffer;
            std::size_t room = sizeof buffer;
            std::size_t result = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
                out += replacement;
                std::size_t n = std::min(left, skip(std::string_view(src, left)));
                src += n;
                left -= n;
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

// The bytes one '?' stands for: a whole character that Windows-1252 lacks,
// or a single byte that starts no well-formed character, so that what
// follows a stray byte is kept.
std::size_t Utf8SequenceLength(std::string_view s)
{
    auto lead = static_cast<unsigned char>(s.front());
    const std::size_t n = lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 1;
    if (n > s.size())
        return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

}  // namespace

std::optional<char> CodeUnitToAnsi(char16_t Unit)
{
    if (Unit < 0x80)
        return static_cast<char>(Unit);
    thread_local TConverter converter("WINDOWS-1252", "UTF-16LE");
    char in[2] = {static_cast<char>(Unit & 0xFF), static_cast<char>(Unit >> 8)};
    bool failed = false;
    std::string out = converter.Convert(std::string_view(in, 2), "", [&](std::string_view) {
        failed = true;
        return std::size_t{2};
    });
    if (failed || out.size() != 1)
        return std::nullopt;
    return out[0];
}

std::string AnsiToUtf8(std::string_view Ansi)
{
    // Opened once: every text drawn or measured passes here.
    thread_local TConverter converter("UTF-8", "WINDOWS-1252");
    return converter.Convert(Ansi, "\xEF\xBF\xBD", [](std::string_view) { return std::size_t{1}; });
}

std::string Utf8ToAnsi(std::string_view Utf8)
{
    // ASCII reads the same in both, and needs no converter: a name a claim
    // keeps stays known when no descriptor is left to load one.
    if (std::all_of(Utf8.begin(), Utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(Utf8);
    thread_local TConverter converter("WINDOWS-1252", "UTF-8");
    return converter.Convert(Utf8, "?", Utf8SequenceLength);
}
