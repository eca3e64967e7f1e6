// "COM1" .. "COM256": the letters in any case, the number without leading
// zeros. One rule for every place that reads a COM name, on both systems.
#pragma once

#include <optional>
#include <string_view>

namespace names {

template <class Char>
std::optional<unsigned> ParseComName(std::basic_string_view<Char> Name)
{
    constexpr unsigned Highest = 256;
    if (Name.size() < 4 || Name.size() > 6)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i) {
        const Char c = Name[i];
        const Char Upper = c >= Char('a') && c <= Char('z') ? Char(c - Char('a') + Char('A')) : c;
        if (Upper != Char("COM"[i]))
            return std::nullopt;
    }
    if (Name[3] == Char('0'))
        return std::nullopt;
    unsigned Number = 0;
    for (std::size_t i = 3; i < Name.size(); ++i) {
        if (Name[i] < Char('0') || Name[i] > Char('9'))
            return std::nullopt;
        Number = Number * 10 + static_cast<unsigned>(Name[i] - Char('0'));
    }
    if (Number > Highest)
        return std::nullopt;
    return Number;
}

}  // namespace names
