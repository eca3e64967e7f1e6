// The model's colours, fonts and texts as Qt takes them.
#pragma once

#include "Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

QColor ToQColor(TColor Color);
QFont ToQFont(const TFont &Font);
QString ToQString(const AnsiString &Text);
AnsiString FromQString(const QString &Text);
// A copy of the bitmap's pixels, as Qt paints them.
QImage ToQImage(const TBitmap &Bitmap);
