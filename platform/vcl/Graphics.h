// Colours, fonts and pictures.
#pragma once

#include "Registry.h"
#include "System.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Blue, green and red bytes, red lowest; values with the top bit set name a
// system colour, resolved against the desktop's palette when drawn.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index)); }
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clBtnText = SystemColor(18);

// The identifier a description uses for a colour, if it has one ("clRed").
bool ColorFromIdent(const std::string &Ident, TColor &Color);

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles &operator<<(TFontStyle Style) { bits_ |= Style; return *this; }
    bool Contains(TFontStyle Style) const { return (bits_ & Style) != 0; }
    friend bool operator==(TFontStyles, TFontStyles) = default;

private:
    int bits_ = 0;
};

// Windows' own values (wingdi.h defines them as macros).
#ifndef ANSI_CHARSET
constexpr int DEFAULT_CHARSET = 1;
constexpr int ANSI_CHARSET = 0;
#endif

class TFont {
public:
    const AnsiString &Name() const { return FName; }
    void SetName(const AnsiString &Value) { FName = Value; Changed(); }
    // Negative: the character height in pixels; positive: the cell height.
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; Changed(); }
    // Points at the given resolution, rounded as the designer rounds them.
    int Size(int PixelsPerInch) const;
    void SetSize(int Points, int PixelsPerInch);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value) { FStyle = Value; Changed(); }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; Changed(); }
    int Charset() const { return FCharset; }
    void SetCharset(int Value) { FCharset = Value; Changed(); }

    void Assign(const TFont &Source);
    std::function<void()> OnChange;

private:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }

    AnsiString FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    int FCharset = DEFAULT_CHARSET;
};

// Windows' MulDiv: a * b / c, rounded half away from zero. On Windows it is
// kernel32's own.
#ifdef _WIN32
extern "C" __declspec(dllimport) int __stdcall MulDiv(int nNumber, int nNumerator, int nDenominator);
#else
int MulDiv(int a, int b, int c);
#endif

// Decoded pixels, as a widget set paints them: rows of Width * 3 bytes (red,
// green, blue) at 24 bits per pixel, or of Width indices into Palette at 8.
struct TBitmap {
    struct TRGB {
        std::uint8_t Red, Green, Blue;
        friend bool operator==(TRGB, TRGB) = default;
    };
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 24;
    std::vector<std::uint8_t> Pixels;
    std::vector<TRGB> Palette;

    bool Empty() const { return Width == 0 || Height == 0; }
    int RowBytes() const { return BitsPerPixel == 8 ? Width : Width * 3; }
    // The colour at (X, Y), whatever the format.
    TRGB Pixel(int X, int Y) const;
};

// A picture of some kind, read from a description's binary data.
class TGraphic : public TObject {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    // The data after the class name, as a description stores it.
    virtual void ReadData(const std::vector<std::uint8_t> &Data) = 0;
    // The pixels to draw, opaque, at the picture's own size; made at the
    // first call and kept. Throws when the picture cannot be decoded.
    virtual const TBitmap &Bitmap() = 0;
};

// A picture class a description may name, registered as component classes are.
class TGraphicClass {
public:
    using TFactory = std::unique_ptr<TGraphic> (*)();

    TGraphicClass(std::string Name, TFactory Create) : FName(std::move(Name)), FCreate(Create) {}
    TGraphicClass(const TGraphicClass &) = delete;
    TGraphicClass &operator=(const TGraphicClass &) = delete;

    const std::string &Name() const { return FName; }
    TFactory Factory() const { return FCreate; }

private:
    std::string FName;
    TFactory FCreate;
};
class TGraphicClasses : public TNamedClasses<TGraphicClass> {};

class TPicture {
public:
    TGraphic *Graphic() const { return FGraphic.get(); }
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    // A class name (length byte, then the name) and that class's own data;
    // the class is one of GraphicClasses().
    void ReadData(const std::vector<std::uint8_t> &Data);

private:
    std::unique_ptr<TGraphic> FGraphic;
};
