// The model's colours, fonts and texts as Qt takes them.
#pragma once

#include "Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

QColor ToQColor(TColor Color);
QFont ToQFont(const TFont &Font);
QString ToQString(const AnsiString &Text);
// Characters the code page cannot hold become '?'.
AnsiString FromQString(const QString &Text);
std::optional<char> ToAnsi(char16_t Unit);
// The model's rectangle ends past its last pixel, Qt's on it.
TRect FromQRect(const QRect &Rect);
// A copy of the bitmap's pixels, as Qt paints them.
QImage ToQImage(const TBitmap &Bitmap);
