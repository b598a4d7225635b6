#pragma once
// Colours as the schemas, settings files and scripts give them: the class library's TColor
// integers (lowest byte red, then green, then blue: 11579647 is a light red), the names
// "clRed", "clWindow" ..., and the system colours (0xFF000000 + the Windows colour index),
// which follow the application's palette here. One converter for every reader.

#include <QColor>
#include <QPalette>
#include <QString>

namespace gui {

using TColor = qint32;

constexpr TColor clSystemColor = TColor(0xFF000000);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;

inline bool IsSystemColor(TColor c)
{
    return (quint32(c) & 0xFF000000u) == 0xFF000000u;
}

// The colour to paint with. System colours come from the palette (the application's when
// none is given); clNone and clDefault give an invalid QColor (nothing to paint).
QColor ColorFromTColor(TColor color);
QColor ColorFromTColor(TColor color, const QPalette& palette);
// The plain TColor of a colour (alpha dropped).
TColor TColorFromColor(const QColor& color);

// IdentToColor / ColorToIdent: the "cl..." names, any case.
bool IdentToColor(const QString& ident, TColor& color);
bool ColorToIdent(TColor color, QString& ident);
// StringToColor reads a name, a decimal number or "$"/"0x" hexadecimal; EConvertError
// ("'x' is not a valid integer value") otherwise, as the class library.
TColor StringToColor(const QString& text);
bool TryStringToColor(const QString& text, TColor& color);
// ColorToString: the name when there is one, else "$00BBGGRR".
QString ColorToString(TColor color);

// A schema or settings colour: fallback when the text is empty or unreadable.
QColor SchemaColor(const QString& text, const QColor& fallback = QColor());

} // namespace gui
