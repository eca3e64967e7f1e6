/*
 * Maps a description's colour identifiers to TColor values, supplies MulDiv outside Windows for
 * converting font sizes between points and pixels, and reads pictures whose data starts with a
 * length-prefixed class name that is looked up among the registered graphic classes.
 */
#include "Graphics.h"

#include "ComponentClasses.h"

#include <cstdlib>

namespace {
struct TColorName {
    const char *Name;
    TColor Color;
};
// The lookup is linear and case-sensitive. An identifier that is not listed, such as "clred",
// makes ColorFromIdent return false and leaves Color unchanged.
constexpr TColorName ColorNames[] = {
    {"clBlack", clBlack},   {"clMaroon", clMaroon},   {"clGreen", clGreen},
    {"clNavy", clNavy},     {"clGray", clGray},       {"clSilver", clSilver},
    {"clRed", clRed},       {"clLime", clLime},       {"clYellow", clYellow},
    {"clBlue", clBlue},     {"clWhite", clWhite},     {"clBtnFace", clBtnFace},
    {"clWindow", clWindow}, {"clWindowText", clWindowText}, {"clBtnText", clBtnText},
};
}  // namespace

bool ColorFromIdent(const std::string &Ident, TColor &Color)
{
    for (const TColorName &entry : ColorNames)
        if (Ident == entry.Name) {
            Color = entry.Color;
            return true;
        }
    return false;
}

#ifndef _WIN32
// A zero divisor gives -1. The product is taken in 64 bits, and half the divisor's magnitude is
// added before the magnitudes are divided, which rounds half away from zero. MulDiv(3, 1, 2) = (3
// + 1) / 2 = 2, and MulDiv(-3, 1, 2) = -2.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    long long product = static_cast<long long>(a) * b;
    long long half = std::llabs(c) / 2;
    long long result = (product >= 0) == (c > 0) ? (std::llabs(product) + half) / std::llabs(c)
                                                 : -((std::llabs(product) + half) / std::llabs(c));
    return static_cast<int>(result);
}
#endif

// The font's height is negative, so the sign is flipped. Height -11 at 96 pixels per inch gives
// -MulDiv(-11, 72, 96) = 8 points. SetSize(8, 96) gives -MulDiv(8, 96, 72) = -11.
int TFont::Size(int PixelsPerInch) const { return -MulDiv(FHeight, 72, PixelsPerInch); }

void TFont::SetSize(int Points, int PixelsPerInch) { SetHeight(-MulDiv(Points, PixelsPerInch, 72)); }

void TFont::Assign(const TFont &Source)
{
    FName = Source.FName;
    FHeight = Source.FHeight;
    FStyle = Source.FStyle;
    FColor = Source.FColor;
    FCharset = Source.FCharset;
    Changed();
}

// Data[0] is the name's length, and the check makes sure that many bytes follow it. FGraphic is
// replaced only after the new graphic has read its data, so a throwing ReadData leaves the
// previous picture in place.
void TPicture::ReadData(const std::vector<std::uint8_t> &Data)
{
    if (Data.empty() || Data[0] + 1u > Data.size())
        throw EReadError("picture data holds no class name");
    std::string className(Data.begin() + 1, Data.begin() + 1 + Data[0]);
    const TGraphicClass *kind = GraphicClasses().Find(className);
    if (!kind)
        throw EReadError("unknown picture kind '" + className + "'");
    std::unique_ptr<TGraphic> graphic = kind->Factory()();
    graphic->ReadData(std::vector<std::uint8_t>(Data.begin() + 1 + Data[0], Data.end()));
    FGraphic = std::move(graphic);
}

TBitmap::TRGB TBitmap::Pixel(int X, int Y) const
{
    // Row Y starts at Y * RowBytes(). At 8 bits the byte is a palette index, and Palette.at throws
    // when it is out of range. At 24 bits the pixel is three bytes: red, green, blue.
    const std::uint8_t *at = Pixels.data() + static_cast<std::size_t>(Y) * RowBytes();
    if (BitsPerPixel == 8)
        return Palette.at(at[X]);
    at += X * 3;
    return {at[0], at[1], at[2]};
}
