// The model's bitmaps as the device-independent bitmaps gdi32 draws.
#pragma once

#include "Graphics.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// Rows top-down (a negative height), each padded to four bytes, colours in
// blue, green, red order; an 8-bit one with its colour table and palette.
struct TDib {
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[256];
    } Info{};
    std::vector<std::uint8_t> Rows;
    std::vector<PALETTEENTRY> Palette;
};

TDib ToDib(const TBitmap &Bitmap);
// Draws it at the top-left corner of `Dc`, at its own size. On a screen of
// 256 colours an 8-bit one's own palette is realised.
void DrawDib(HDC Dc, const TDib &Dib);
