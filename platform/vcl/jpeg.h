// JPEG pictures, decoded with libjpeg.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <memory>
#include <vector>

// libjpeg gave up; Code is its message code (J_MESSAGE_CODE).
class EJPEG : public Exception {
public:
    EJPEG(int Code, const std::string &Message)
        : Exception("JPEG error #" + std::to_string(Code) + ": " + Message), FCode(Code) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

enum TJPEGPixelFormat { jf24Bit, jf8Bit };

class TJPEGImage : public TGraphic {
public:
    // 8-bit pixels on a screen of 8 bits per pixel or fewer, else 24.
    TJPEGImage();
    ~TJPEGImage() override;

    // 4-byte little-endian length, then the JPEG stream.
    void ReadData(const std::vector<std::uint8_t> &Data) override;
    // The JPEG stream itself; only its header is read now.
    void LoadFromStream(std::vector<std::uint8_t> Jpeg);

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    bool Empty() const override { return FJpeg.empty(); }

    TJPEGPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TJPEGPixelFormat Value);

    // Whether the pixels have been decoded yet.
    bool Decoded() const { return FBitmap != nullptr; }
    // Decodes once and keeps the bitmap: 24 bits, or 8 with at most 236
    // colours; throws EJPEG. After a failed decode it gives an empty bitmap
    // and throws no more.
    const TBitmap &Bitmap() override;

    static const TGraphicClass &StaticClass();

private:
    std::vector<std::uint8_t> FJpeg;
    int FWidth = 0;
    int FHeight = 0;
    TJPEGPixelFormat FPixelFormat;
    std::unique_ptr<TBitmap> FBitmap;
};

void RegisterJpeg(TGraphicClasses &Classes);
