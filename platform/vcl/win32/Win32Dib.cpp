/*
 * Converts the model's bitmaps to top-down DIBs and draws them with SetDIBitsToDevice. ToDib
 * copies each row into a buffer whose rows are padded to four bytes; 8-bit rows are copied as they
 * are, and other depths are copied three bytes per pixel with the first and third byte swapped.
 * For 8 bits it also fills the colour table and a palette list. DrawDib realises that palette for
 * the drawing through TRealisedPalette, which restores the old palette when it goes.
 */
#include "Win32Dib.h"

#include <algorithm>
#include <optional>

TDib ToDib(const TBitmap &Bitmap)
{
    TDib dib;
    const int bits = Bitmap.BitsPerPixel;
    // The stride is rounded up to a multiple of four: a row of 15 bytes becomes (15 + 3) & ~3 =
    // 16.
    const int stride = (Bitmap.RowBytes() + 3) & ~3;
    dib.Rows.resize(static_cast<std::size_t>(stride) * Bitmap.Height);
    for (int y = 0; y < Bitmap.Height; ++y) {
        const std::uint8_t *from = Bitmap.Pixels.data() + static_cast<std::size_t>(y) * Bitmap.RowBytes();
        std::uint8_t *to = dib.Rows.data() + static_cast<std::size_t>(y) * stride;
        if (bits == 8) {
            std::copy(from, from + Bitmap.Width, to);
        } else {
            for (int x = 0; x < Bitmap.Width; ++x) {
                to[3 * x] = from[3 * x + 2];
                to[3 * x + 1] = from[3 * x + 1];
                to[3 * x + 2] = from[3 * x];
            }
        }
    }
    BITMAPINFOHEADER &header = dib.Info.Header;
    header.biSize = sizeof header;
    header.biWidth = Bitmap.Width;
    // A negative height makes row 0 the top line, matching the copy order above; DrawDib negates
    // it back to get the line count.
    header.biHeight = -Bitmap.Height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
    if (bits == 8) {
        // Only the first biClrUsed of the 256 entries count; the table holds blue first (RGBQUAD)
        // and the list holds red first (PALETTEENTRY), for CreatePalette.
        header.biClrUsed = static_cast<DWORD>(Bitmap.Palette.size());
        for (std::size_t i = 0; i < Bitmap.Palette.size(); ++i) {
            const TBitmap::TRGB c = Bitmap.Palette[i];
            dib.Info.Colors[i] = RGBQUAD{c.Blue, c.Green, c.Red, 0};
            dib.Palette.push_back(PALETTEENTRY{c.Red, c.Green, c.Blue, 0});
        }
    }
    return dib;
}

namespace {

// The logical palette of an 8-bit DIB, selected into a device context and
// realised for as long as it lives.
class TRealisedPalette {
public:
    TRealisedPalette(HDC dc, const std::vector<PALETTEENTRY> &entries) : FDc(dc)
    {
        // LOGPALETTE declares a single entry; the buffer leaves room for 256 after its header.
        std::vector<std::uint8_t> logical(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
        auto *palette = reinterpret_cast<LOGPALETTE *>(logical.data());
        palette->palVersion = 0x300;
        palette->palNumEntries = static_cast<WORD>(entries.size());
        std::copy(entries.begin(), entries.end(), palette->palPalEntry);
        FPalette = CreatePalette(palette);
        FOld = SelectPalette(dc, FPalette, FALSE);
        RealizePalette(dc);
    }
    ~TRealisedPalette()
    {
        // The old palette goes back in before the new one is deleted, so the context never holds a
        // deleted palette.
        SelectPalette(FDc, FOld, FALSE);
        DeleteObject(FPalette);
    }
    TRealisedPalette(const TRealisedPalette &) = delete;
    TRealisedPalette &operator=(const TRealisedPalette &) = delete;

private:
    HDC FDc;
    HPALETTE FPalette;
    HPALETTE FOld;
};

}  // namespace

void DrawDib(HDC Dc, const TDib &Dib)
{
    const BITMAPINFOHEADER &header = Dib.Info.Header;
    const auto width = static_cast<DWORD>(header.biWidth), height = static_cast<DWORD>(-header.biHeight);
    // Only 8-bit DIBs realise a palette; it is released at the end of this scope, after the bits
    // are drawn.
    std::optional<TRealisedPalette> palette;
    if (header.biBitCount == 8)
        palette.emplace(Dc, Dib.Palette);
    SetDIBitsToDevice(Dc, 0, 0, width, height, 0, 0, 0, static_cast<UINT>(height), Dib.Rows.data(),
                      reinterpret_cast<const BITMAPINFO *>(&Dib.Info), DIB_RGB_COLORS);
}
