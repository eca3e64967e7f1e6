// JPEG pictures through libjpeg: the logo, its 8-bit form, broken pictures.
#include "test_form.h"
#include "QtWidgetSet.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <jerror.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened yields an empty vector, since the stream buffer reports end of file
// at once.
std::vector<std::uint8_t> ReadFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> Logo() { return ReadFile(PORTLOTSE_LOGO); }

// The logo without its quantisation tables: the header reads, the pixels do not.
std::vector<std::uint8_t> LogoWithoutQuantTables()
{
    // The first two bytes, the start-of-image marker, are copied as they are; marker segments
    // begin at offset 2.
    std::vector<std::uint8_t> in = Logo(), out{in[0], in[1]};
    std::size_t at = 2;
    // Walks the header's marker segments and stops at start of scan (0xDA) or at a byte that is
    // not a marker, so scan data is never parsed.
    while (at + 4 <= in.size() && in[at] == 0xFF && in[at + 1] != 0xDA) {
        // The big-endian length counts its own two bytes but not the marker's, hence the +2: FF DB
        // 00 43 spans 0x43 + 2 = 69 bytes.
        std::size_t length = static_cast<std::size_t>(in[at + 2] << 8 | in[at + 3]) + 2;
        // Every segment is kept except the quantisation-table ones (0xDB).
        if (in[at + 1] != 0xDB)
            out.insert(out.end(), in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + length));
        at += length;
    }
    out.insert(out.end(), in.begin() + static_cast<long>(at), in.end());
    return out;
}

// Returns the libjpeg code of the EJPEG thrown by loading or by the decode that Bitmap() forces,
// or -1 if neither throws.
int Failure(const std::vector<std::uint8_t> &jpeg)
{
    try {
        TJPEGImage image;
        image.LoadFromStream(jpeg);
        image.Bitmap();
    } catch (const EJPEG &error) {
        return error.Code();
    }
    return -1;
}

TEST(Jpeg, LogoDecodesLikeTheReferenceDecoder)
{
    TJPEGImage image;
    image.LoadFromStream(Logo());
    EXPECT_EQ(image.Width(), 220);
    EXPECT_EQ(image.Height(), 58);
    EXPECT_FALSE(image.Decoded()) << "only the header is read on load";

    // The reference decoder writes the picture as binary PPM to its standard output, read here
    // byte by byte.
    std::FILE *djpeg = popen("djpeg -ppm '" PORTLOTSE_LOGO "'", "r");
    ASSERT_NE(djpeg, nullptr);
    std::vector<std::uint8_t> ppm;
    int c;
    while ((c = std::fgetc(djpeg)) != EOF)
        ppm.push_back(static_cast<std::uint8_t>(c));
    ASSERT_EQ(pclose(djpeg), 0);
    // With this exact header, pixel rows start at byte 14, each 220 * 3 = 660 bytes long.
    const std::string header = "P6\n220 58\n255\n";
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<long>(header.size())), header);

    const TBitmap &bitmap = image.Bitmap();
    EXPECT_TRUE(image.Decoded());
    ASSERT_EQ(bitmap.BitsPerPixel, 24);
    ASSERT_EQ(bitmap.Width, 220);
    ASSERT_EQ(bitmap.Height, 58);
    for (int y = 0; y < 58; ++y) {
        // Rows are compared one at a time because the bitmap's stride comes from RowBytes(), not
        // the PPM's packed 660 bytes; PPM row 1 starts at 14 + 660 = 674.
        const std::uint8_t *reference = ppm.data() + header.size() + static_cast<std::size_t>(y) * 220 * 3;
        ASSERT_EQ(std::memcmp(bitmap.Pixels.data() + y * bitmap.RowBytes(), reference, 220 * 3), 0) << "row " << y;
    }
    EXPECT_EQ(&image.Bitmap(), &bitmap) << "decoded once, kept for every paint";
}

TEST(Jpeg, EightBitScreensGetAtMost236DitheredColours)
{
    TJPEGImage full, quantised;
    full.LoadFromStream(Logo());
    quantised.LoadFromStream(Logo());
    // Set before the first Bitmap() call, which is the one that decodes.
    quantised.SetPixelFormat(jf8Bit);
    const TBitmap &indexed = quantised.Bitmap();
    ASSERT_EQ(indexed.BitsPerPixel, 8);
    EXPECT_LE(indexed.Palette.size(), 236u);
    EXPECT_GT(indexed.Palette.size(), 16u);
    // Close to the full-colour picture, pixel for pixel on average.
    const TBitmap &rgb = full.Bitmap();
    double difference = 0;
    for (int y = 0; y < 58; ++y)
        for (int x = 0; x < 220; ++x) {
            TBitmap::TRGB a = rgb.Pixel(x, y), b = indexed.Pixel(x, y);
            difference += std::abs(a.Red - b.Red) + std::abs(a.Green - b.Green) + std::abs(a.Blue - b.Blue);
        }
    // The mean absolute difference per sample, over 220 * 58 * 3 = 38280 samples, must stay under
    // 8 of 255.
    EXPECT_LT(difference / (220.0 * 58 * 3), 8.0);
}

TEST(Jpeg, BrokenPicturesRaiseLibjpegsMessageCode)
{
    std::vector<std::uint8_t> logo = Logo();
    std::vector<std::uint8_t> badPrecision = logo;
    // Finds the first baseline frame header (FF C0); its precision byte sits at i + 4, after two
    // marker and two length bytes.
    for (std::size_t i = 0; i + 4 < badPrecision.size(); ++i)
        if (badPrecision[i] == 0xFF && badPrecision[i + 1] == 0xC0) {
            badPrecision[i + 4] = 3;  // sample precision
            break;
        }
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        int code;
    };
    const Case cases[] = {
        {"not a JPEG", {'h', 'e', 'l', 'l', 'o'}, JERR_NO_SOI},
        {"empty", {}, JERR_INPUT_EMPTY},
        {"cut inside the header", std::vector<std::uint8_t>(logo.begin(), logo.begin() + 30), JERR_NO_IMAGE},
        {"corrupt sample precision", badPrecision, JERR_BAD_PRECISION},
        {"no quantisation tables", LogoWithoutQuantTables(), JERR_NO_QUANT_TABLE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Failure(c.bytes), c.code);
    }
    // A picture that is no JPEG already fails in LoadFromStream, which reads the header; the
    // message carries the code after "JPEG error #".
    try {
        TJPEGImage image;
        image.LoadFromStream({'h', 'i'});
    } catch (const EJPEG &error) {
        EXPECT_NE(std::string(error.what()).find("JPEG error #" + std::to_string(JERR_NO_SOI)), std::string::npos);
    }
}

TEST(Jpeg, APictureThatFailsToDecodeFailsOnce)
{
    TJPEGImage image;
    image.LoadFromStream(LogoWithoutQuantTables());
    EXPECT_EQ(image.Width(), 220) << "the header is fine";
    // The first decode throws; later calls return an empty bitmap without throwing.
    EXPECT_THROW(image.Bitmap(), EJPEG);
    EXPECT_NO_THROW(image.Bitmap());
    EXPECT_TRUE(image.Bitmap().Empty());
}

// Builds the Picture.Data payload: a length byte and the class name (10, TJPEGImage), the JPEG's
// size as four little-endian bytes, then the JPEG, all as upper-case hex.
std::string HexBlock(const std::vector<std::uint8_t> &jpeg)
{
    std::vector<std::uint8_t> data{10};
    for (char c : std::string("TJPEGImage"))
        data.push_back(static_cast<std::uint8_t>(c));
    std::uint32_t size = static_cast<std::uint32_t>(jpeg.size());
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<std::uint8_t>(size >> shift));
    data.insert(data.end(), jpeg.begin(), jpeg.end());
    std::string hex;
    char digits[3];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02X", data[i]);
        hex += digits;
        // After every 32nd byte the hex goes on a new line, indented six spaces like the line that
        // opens the block.
        if (i % 32 == 31)
            hex += "\n      ";
    }
    return hex;
}

std::string FormWithPicture(const std::vector<std::uint8_t> &jpeg)
{
    // Label1 and Button1 are present because the reader refuses a description lacking a field
    // TTestForm declares; AutoSize lets the image take the picture's size.
    return "object TestForm: TTestForm\n  ClientWidth = 300\n  ClientHeight = 100\n  Color = clWhite\n"
           "  object Label1: TLabel\n    Top = 80\n  end\n  object Button1: TButton\n    Left = 230\n  end\n"
           "  object Image1: TImage\n    Left = 4\n    Top = 6\n    AutoSize = True\n    Picture.Data = {\n      " +
           HexBlock(jpeg) + "}\n  end\nend\n";
}

TEST(Jpeg, TheImageControlDecodesAtItsFirstPaintAndDrawsAtItsTopLeft)
{
    TTestForm form(nullptr);
    form.LoadFromText(FormWithPicture(Logo()), PublishedOf<TTestForm>());
    auto *control = static_cast<TImage *>(form.FindComponent("Image1"));
    auto *jpeg = static_cast<TJPEGImage *>(control->Picture()->Graphic());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(control->Width(), 220) << "the control takes the picture's size from its header";
    EXPECT_EQ(control->Height(), 58);
    EXPECT_FALSE(jpeg->Decoded()) << "decoded before the first paint";

    form.Show();
    // grab() paints the control, which is what decodes; RGB32 makes pixel() comparable with qRgb.
    const QImage shot = QtWidget(*control)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(jpeg->Decoded());
    const TBitmap &bitmap = jpeg->Bitmap();
    for (QPoint p : {QPoint(0, 0), QPoint(28, 29), QPoint(100, 20), QPoint(219, 57)}) {
        const TBitmap::TRGB c = bitmap.Pixel(p.x(), p.y());
        EXPECT_EQ(shot.pixel(p), qRgb(c.Red, c.Green, c.Blue)) << p.x() << "," << p.y();
    }
}

TEST(Jpeg, APictureThatCannotBeDrawnIsReportedOnceAndLeftBlank)
{
    std::vector<std::string> reported;
    // Exceptions raised while painting reach Application->OnException, which collects each
    // message.
    Application->OnException = [&](TObject *, const std::exception &error) { reported.push_back(error.what()); };
    {
        TTestForm form(nullptr);
        form.LoadFromText(FormWithPicture(LogoWithoutQuantTables()), PublishedOf<TTestForm>());
        form.Show();
        QWidget *image = form.FindComponent("Image1") ? QtWidget(*static_cast<TImage *>(form.FindComponent("Image1"))) : nullptr;
        ASSERT_NE(image, nullptr);
        // Two paints: the first fails to decode and reports; the second must draw blank without a
        // second report.
        image->grab();
        QImage second = image->grab().toImage();
        QApplication::processEvents();
        QApplication::processEvents();
        // White is the form's Color, clWhite, from the description.
        EXPECT_EQ(second.pixelColor(100, 20), QColor(255, 255, 255)) << "blank, in the window's colour";
    }
    // Unset before reported goes out of scope, since the handler captures it by reference.
    Application->OnException = nullptr;
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("JPEG error #" + std::to_string(JERR_NO_QUANT_TABLE)), std::string::npos) << reported[0];
}

}  // namespace
