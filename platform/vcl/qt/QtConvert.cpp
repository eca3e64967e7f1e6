#include "QtConvert.h"

#include "CodePage.h"


#include <QApplication>
#include <QPalette>
#include <QStyle>

TRect FromQRect(const QRect &Rect)
{
    return TRect{Rect.left(), Rect.top(), Rect.left() + Rect.width(), Rect.top() + Rect.height()};
}

QColor ToQColor(TColor Color)
{
    auto value = static_cast<std::uint32_t>(Color);
    if (value & 0x80000000u) {
        // A light scheme, never the desktop's: the description fixes the colours.
        const QPalette palette = QApplication::style()->standardPalette();
        switch (value & 0xFF) {
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::Text);
        case 18: return palette.color(QPalette::ButtonText);
        case 15:
        default: return palette.color(QPalette::Button);
        }
    }
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QFont ToQFont(const TFont &Font)
{
    QFont font(ToQString(Font.Name()));
    // A negative height is the character height; a positive one the cell height,
    // of which the character takes about seven eighths in the fonts used here.
    int pixels = Font.Height() < 0 ? -Font.Height() : std::max(1, Font.Height() * 7 / 8);
    font.setPixelSize(std::max(1, pixels));
    font.setBold(Font.Style().Contains(fsBold));
    font.setItalic(Font.Style().Contains(fsItalic));
    font.setUnderline(Font.Style().Contains(fsUnderline));
    font.setStrikeOut(Font.Style().Contains(fsStrikeOut));
    // Whole-pixel advances, as the designer's platform draws small text: the
    // layout then measures the same on every Qt platform and desktop setting.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QString ToQString(const AnsiString &Text) { return QString::fromUtf8(AnsiToUtf8(Text.Bytes())); }

std::optional<char> ToAnsi(char16_t Unit) { return CodeUnitToAnsi(Unit); }

AnsiString FromQString(const QString &Text) { return AnsiString(Utf8ToAnsi(Text.toUtf8().toStdString())); }

QImage ToQImage(const TBitmap &Bitmap)
{
    const bool indexed = Bitmap.BitsPerPixel == 8;
    QImage image(Bitmap.Pixels.data(), Bitmap.Width, Bitmap.Height, Bitmap.RowBytes(),
                 indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (indexed) {
        QList<QRgb> colors;
        for (const TBitmap::TRGB &c : Bitmap.Palette)
            colors.append(qRgb(c.Red, c.Green, c.Blue));
        image.setColorTable(colors);
    }
    return image.copy();
}
