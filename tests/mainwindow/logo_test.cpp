// The logo as the program holds it, inside the window description.
#include "FormText.h"
#include "Forms.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Depth-first search that tests the node itself, then its children in order. It returns the first
// match or nullptr.
const TFormObject *Find(const TFormObject &object, const std::string &name)
{
    if (object.Name == name)
        return &object;
    for (const TFormObject &child : object.Children)
        if (const TFormObject *found = Find(child, name))
            return found;
    return nullptr;
}

// Reads the form description from the Qt resources and parses it, turning each char16_t unit into
// the widget set's ANSI bytes. It then returns the bytes of Image1's Picture.Data. Each missing
// step throws with its own message, so a failure says which step was missing.
std::vector<std::uint8_t> PictureData()
{
    QFile file(":/forms/TForm1.dfm");
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no TForm1 description in the program");
    QByteArray text = file.readAll();
    TFormObject form = ParseFormText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                     [](char16_t Unit) { return WidgetSet().AnsiFromUnicode(Unit); });
    const TFormObject *image = Find(form, "Image1");
    if (!image)
        throw std::runtime_error("no Image1");
    for (const TFormProperty &property : image->Properties)
        if (property.Name == "Picture.Data")
            return property.Value.Bytes;
    throw std::runtime_error("Image1 has no Picture.Data");
}

TEST(Logo, IsStoredAsAJpegPictureOfTheResourcesFile)
{
    std::vector<std::uint8_t> data = PictureData();
    ASSERT_GT(data.size(), 15u);
    // The data opens with a length-prefixed class name: byte 0 is 10, the length of "TJPEGImage"
    // that follows. Bytes 11 to 14 hold the size, so the picture itself starts at byte 15.
    EXPECT_EQ(std::string(data.begin(), data.begin() + 11), "\x0ATJPEGImage");
    // Little-endian 32-bit count. The top byte is cast before the shift by 24 so the shift is done
    // in unsigned arithmetic rather than in int.
    std::uint32_t size = data[11] | data[12] << 8 | data[13] << 16 | static_cast<std::uint32_t>(data[14]) << 24;
    EXPECT_EQ(size, data.size() - 15);
    std::ifstream in(PORTLOTSE_LOGO, std::ios::binary);
    std::vector<std::uint8_t> logo(std::istreambuf_iterator<char>(in), {});
    // The bytes after the 15-byte header must match the logo file exactly.
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin() + 15, data.end()), logo);
}

TEST(Logo, IsABaselineJfif220x58With420SubsamplingInOneScan)
{
    std::vector<std::uint8_t> data = PictureData();
    std::vector<std::uint8_t> jpeg(data.begin() + 15, data.end());
    ASSERT_GE(jpeg.size(), 4u);
    ASSERT_EQ(jpeg[0], 0xFF);
    ASSERT_EQ(jpeg[1], 0xD8);
    std::vector<int> markers;
    int scans = 0;
    std::size_t at = 2;
    // Walks the segments. Each one is FF, a marker byte and a big-endian length that counts its
    // own two bytes but not the marker, so the next segment starts at at + 2 + length.
    while (at + 4 <= jpeg.size()) {
        ASSERT_EQ(jpeg[at], 0xFF) << "at " << at;
        int marker = jpeg[at + 1];
        std::size_t length = static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
        const std::uint8_t *body = &jpeg[at + 4];
        markers.push_back(marker);
        if (marker == 0xE0) {
            EXPECT_EQ(std::string(body, body + 5), std::string("JFIF\0", 5));
        } else if (marker == 0xC0) {
            EXPECT_EQ(body[0], 8) << "bits per sample";
            EXPECT_EQ(body[1] << 8 | body[2], 58);
            EXPECT_EQ(body[3] << 8 | body[4], 220);
            ASSERT_EQ(body[5], 3) << "components";
            EXPECT_EQ(body[7], 0x22) << "Y samples 2x2";
            EXPECT_EQ(body[10], 0x11) << "Cb samples 1x1";
            EXPECT_EQ(body[13], 0x11) << "Cr samples 1x1";
        } else if (marker == 0xDA) {
            ++scans;
            EXPECT_EQ(body[0], 3) << "an interleaved scan of all three components";
            // The break leaves at pointing to the SOS marker, which the scan below starts just
            // after.
            break;  // entropy-coded data follows; the file has one scan
        }
        EXPECT_TRUE(marker != 0xDD) << "restart interval";
        // Any marker from C1 to CF other than C4 (a Huffman table) would mean a frame type other
        // than baseline.
        EXPECT_TRUE(marker == 0xC0 || marker < 0xC0 || marker > 0xCF || marker == 0xC4)
            << "a frame other than baseline: " << marker;
        at += 2 + length;
    }
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(markers.front(), 0xE0) << "JFIF comes first";
    // After the scan: no second SOS, no restart markers, and the end of image.
    bool anotherScan = false, restart = false;
    // In entropy-coded data a literal FF is followed by 00, so FF DA or FF D0 to D7 can only be
    // real markers.
    for (std::size_t i = at + 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF) {
            anotherScan |= jpeg[i + 1] == 0xDA;
            restart |= jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7;
        }
    EXPECT_FALSE(anotherScan);
    EXPECT_FALSE(restart);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
}

}  // namespace
