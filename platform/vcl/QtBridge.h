// Where the component model meets Qt: colours, fonts, texts and their measures.
#pragma once

#include "Graphics.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

QColor ToQColor(TColor Color);
QFont ToQFont(const TFont &Font);
QString ToQString(const AnsiString &Text);
AnsiString FromQString(const QString &Text);

// A font's text height, as the designer measures it: ascent plus descent.
int TextHeight(const TFont &Font);
int TextWidth(const TFont &Font, const AnsiString &Text);
// Breaks at blanks so that each line fits `Width` where it can; a word
// wider than that stands alone on its line.
std::vector<AnsiString> WrapText(const TFont &Font, const AnsiString &Text, int Width);
