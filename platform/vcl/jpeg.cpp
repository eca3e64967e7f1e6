/*
 * Holds a JPEG picture as its compressed bytes and decodes it with libjpeg only when the bitmap is
 * first asked for. Loading reads just the header, which checks the data and gives the size. The
 * decoded bitmap is cached until new data or another pixel format drops it. TDecompressor wraps
 * one libjpeg decompression, and its Guarded steps turn libjpeg's fatal errors into EJPEG. The
 * pixel format starts from the screen's colour depth: 8 bits or fewer asks for a palette image.
 */
#include "jpeg.h"

#include "Screen.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// The number of palette entries libjpeg is asked for when quantizing.
constexpr int PaletteColors = 236;

struct TErrorManager {
    // This must stay the first member: cinfo->err points at it, and FatalError casts that pointer
    // back to the whole record.
    jpeg_error_mgr Library;
    std::jmp_buf Jump;
    int Code = 0;
    char Message[JMSG_LENGTH_MAX] = {};
};

extern "C" void FatalError(j_common_ptr cinfo)
{
    auto *errors = reinterpret_cast<TErrorManager *>(cinfo->err);
    errors->Code = cinfo->err->msg_code;
    (*cinfo->err->format_message)(cinfo, errors->Message);
    // libjpeg's error_exit must not return, so this jumps to the setjmp of the current Guarded
    // step.
    std::longjmp(errors->Jump, 1);
}

// Warnings and trace messages are dropped.
extern "C" void DiscardMessage(j_common_ptr, int) {}
extern "C" void DiscardOutput(j_common_ptr) {}

// One decompression. Each step that may fail comes back through setjmp and
// then raises EJPEG, so that libjpeg's C frames never see a C++ exception.
class TDecompressor {
public:
    explicit TDecompressor(const std::vector<std::uint8_t> &jpeg)
    {
        // The handlers are set before any libjpeg call, so even creating the decompressor reports
        // its errors through the jump.
        cinfo_.err = jpeg_std_error(&errors_.Library);
        errors_.Library.error_exit = FatalError;
        errors_.Library.emit_message = DiscardMessage;
        errors_.Library.output_message = DiscardOutput;
        try {
            Guarded([&] {
                jpeg_create_decompress(&cinfo_);
                jpeg_mem_src(&cinfo_, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
            });
        } catch (...) {
            // No destructor runs for a constructor that throws.
            jpeg_destroy_decompress(&cinfo_);
            throw;
        }
    }
    ~TDecompressor() { jpeg_destroy_decompress(&cinfo_); }
    TDecompressor(const TDecompressor &) = delete;
    TDecompressor &operator=(const TDecompressor &) = delete;

    jpeg_decompress_struct &Info() { return cinfo_; }

    void ReadHeader()
    {
        Guarded([&] { jpeg_read_header(&cinfo_, TRUE); });
    }

    TBitmap Decode(bool quantize)
    {
        // These are set before jpeg_start_decompress. They ask for a two-pass palette of up to
        // PaletteColors entries with Floyd-Steinberg dithering.
        if (quantize) {
            cinfo_.quantize_colors = TRUE;
            cinfo_.desired_number_of_colors = PaletteColors;
            cinfo_.two_pass_quantize = TRUE;
            cinfo_.dither_mode = JDITHER_FS;
        }
        Guarded([&] { jpeg_start_decompress(&cinfo_); });
        TBitmap image;
        image.Width = static_cast<int>(cinfo_.output_width);
        image.Height = static_cast<int>(cinfo_.output_height);
        image.BitsPerPixel = quantize ? 8 : 24;
        image.Pixels.resize(static_cast<std::size_t>(image.RowBytes()) * image.Height);
        Guarded([&] {
            // One scanline per call, written at its row's offset: scanline 3 with 300 row bytes
            // lands at byte 900.
            while (cinfo_.output_scanline < cinfo_.output_height) {
                JSAMPROW row = image.Pixels.data() +
                               static_cast<std::size_t>(cinfo_.output_scanline) * image.RowBytes();
                jpeg_read_scanlines(&cinfo_, &row, 1);
            }
        });
        // The palette gets as many entries as libjpeg actually chose, one from each of its three
        // colour-component rows.
        if (quantize)
            for (int i = 0; i < cinfo_.actual_number_of_colors; ++i)
                image.Palette.push_back({cinfo_.colormap[0][i], cinfo_.colormap[1][i], cinfo_.colormap[2][i]});
        Guarded([&] { jpeg_finish_decompress(&cinfo_); });
        return image;
    }

private:
    jpeg_decompress_struct cinfo_{};
    TErrorManager errors_;

    // Runs one libjpeg step. Its fatal error jumps back here, past the step's
    // frames (which hold nothing to destroy), and is raised from here.
    template <class Step>
    void Guarded(Step step)
    {
        if (setjmp(errors_.Jump))
            throw EJPEG(errors_.Code, errors_.Message);
        step();
    }
};

}  // namespace

TJPEGImage::TJPEGImage() : FPixelFormat(Screen->ColorDepth() <= 8 ? jf8Bit : jf24Bit) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::ReadData(const std::vector<std::uint8_t> &Data)
{
    if (Data.size() < 4)
        throw EReadError("JPEG picture data is shorter than its length field");
    // A 4-byte little-endian length comes before the JPEG bytes: the bytes 16, 0, 0, 0 say 16, so
    // Data must hold 20.
    std::uint32_t length = Data[0] | (Data[1] << 8) | (Data[2] << 16) | (static_cast<std::uint32_t>(Data[3]) << 24);
    if (length != Data.size() - 4)
        throw EReadError("JPEG picture data holds " + std::to_string(Data.size() - 4) +
                         " bytes but says " + std::to_string(length));
    LoadFromStream(std::vector<std::uint8_t>(Data.begin() + 4, Data.end()));
}

void TJPEGImage::LoadFromStream(std::vector<std::uint8_t> Jpeg)
{
    TDecompressor decompressor(Jpeg);
    decompressor.ReadHeader();
    FWidth = static_cast<int>(decompressor.Info().image_width);
    FHeight = static_cast<int>(decompressor.Info().image_height);
    // The bytes are kept only once the header has been read, so a failing stream leaves the
    // previous picture in place.
    FJpeg = std::move(Jpeg);
    FBitmap.reset();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat Value)
{
    if (Value != FPixelFormat) {
        FPixelFormat = Value;
        // The cached bitmap is dropped only on an actual change, so the next Bitmap() decodes in
        // the new format.
        FBitmap.reset();
    }
}

const TBitmap &TJPEGImage::Bitmap()
{
    if (!FBitmap) {
        // A failed decode leaves an empty bitmap behind, so it fails only once.
        FBitmap = std::make_unique<TBitmap>();
        // A new decompression each time, since the one in LoadFromStream ended with that call.
        TDecompressor decompressor(FJpeg);
        decompressor.ReadHeader();
        *FBitmap = decompressor.Decode(FPixelFormat == jf8Bit);
    }
    return *FBitmap;
}

const TGraphicClass &TJPEGImage::StaticClass()
{
    static const TGraphicClass Class{"TJPEGImage", [] { return std::unique_ptr<TGraphic>(new TJPEGImage); }};
    return Class;
}

void RegisterJpeg(TGraphicClasses &Classes) { Classes.Register(TJPEGImage::StaticClass()); }
