/*
 * Converts between the class library's colour integers, their "cl..." names, text and QColor. The
 * name lookups in both directions scan kNames in order, and SystemRole maps a system colour index
 * onto a palette role and group. The string readers and writers try the name lookups first and
 * fall back to integers.
 */
#include "platform/gui/Colors.h"

#include "platform/rtl/SysUtils.h"

#include <QGuiApplication>

#include <array>

namespace gui {

namespace {

// One row of the name table. Several rows can share a colour, and ColorToIdent takes the first of
// them.
struct NamedColor
{
    TColor color;
    const char* name;
};

// The class library's names, in its order (the first name of a value is the one written).
constexpr NamedColor kNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {clSilver, "clLtGray"},
    {clGray, "clDkGray"},
    {clSystemColor | 0, "clScrollBar"},
    {clSystemColor | 1, "clBackground"},
    {clSystemColor | 2, "clActiveCaption"},
    {clSystemColor | 3, "clInactiveCaption"},
    {clSystemColor | 4, "clMenu"},
    {clSystemColor | 5, "clWindow"},
    {clSystemColor | 6, "clWindowFrame"},
    {clSystemColor | 7, "clMenuText"},
    {clSystemColor | 8, "clWindowText"},
    {clSystemColor | 9, "clCaptionText"},
    {clSystemColor | 10, "clActiveBorder"},
    {clSystemColor | 11, "clInactiveBorder"},
    {clSystemColor | 12, "clAppWorkSpace"},
    {clSystemColor | 13, "clHighlight"},
    {clSystemColor | 14, "clHighlightText"},
    {clSystemColor | 15, "clBtnFace"},
    {clSystemColor | 16, "clBtnShadow"},
    {clSystemColor | 17, "clGrayText"},
    {clSystemColor | 18, "clBtnText"},
    {clSystemColor | 19, "clInactiveCaptionText"},
    {clSystemColor | 20, "clBtnHighlight"},
    {clSystemColor | 21, "cl3DDkShadow"},
    {clSystemColor | 22, "cl3DLight"},
    {clSystemColor | 23, "clInfoText"},
    {clSystemColor | 24, "clInfoBk"},
    {clSystemColor | 26, "clHotLight"},
    {clSystemColor | 27, "clGradientActiveCaption"},
    {clSystemColor | 28, "clGradientInactiveCaption"},
    {clSystemColor | 29, "clMenuHighlight"},
    {clSystemColor | 30, "clMenuBar"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// The palette role standing in for each Windows system colour index.
QPalette::ColorRole SystemRole(int index, QPalette::ColorGroup& group)
{
    // Every index reads the active group except 17, which takes disabled text. Indices with no
    // case, such as 25, fall to Window.
    group = QPalette::Active;
    switch (index) {
    case 5: // window background
        return QPalette::Base;
    case 6:  // window frame
    case 21: // 3D dark shadow
        return QPalette::Shadow;
    case 7: // menu text
    case 8: // window text
        return QPalette::Text;
    case 2:  // active caption
    case 13: // highlight
    case 27: // gradient active caption
    case 29: // menu highlight
        return QPalette::Highlight;
    case 9:  // caption text
    case 14: // highlight text
        return QPalette::HighlightedText;
    case 16: // button shadow
    case 3:  // inactive caption
        return QPalette::Mid;
    case 12: // application work space
        return QPalette::Dark;
    case 17: // grey text
        group = QPalette::Disabled;
        return QPalette::Text;
    case 18: // button text
    case 19: // inactive caption text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 22: // 3D light
    case 28: // gradient inactive caption
        return QPalette::Midlight;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    case 26: // hot-tracked item
        return QPalette::Link;
    case 15: // button face
        return QPalette::Button;
    default: // scroll bar, desktop, menu, borders, menu bar
        return QPalette::Window;
    }
}

QPalette CurrentPalette()
{
    // Without a QGuiApplication object, such as in a console program or before the application
    // exists, there is no application palette to ask, so a default-constructed palette is used.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette()
                                                                        : QPalette();
}

} // namespace

QColor ColorFromTColor(TColor color)
{
    // A plain RGB value never reads the palette, so the application's palette is not fetched.
    if (!IsSystemColor(color))
        return ColorFromTColor(color, QPalette());
    return ColorFromTColor(color, CurrentPalette());
}

QColor ColorFromTColor(TColor color, const QPalette& palette)
{
    // clNone (0x1FFFFFFF) does not have 0xFF as its top byte, so it would otherwise decode as RGB.
    // Both special values are caught first.
    if (color == clNone || color == clDefault)
        return QColor();
    if (IsSystemColor(color)) {
        QPalette::ColorGroup group;
        // The low byte is the system colour index: clWindow, 0xFF000005, gives 5, which SystemRole
        // maps to Base.
        const QPalette::ColorRole role = SystemRole(int(quint32(color) & 0xFF), group);
        return palette.color(group, role);
    }
    const quint32 v = quint32(color);
    // The low byte is red, then green, then blue: clRed, 0x0000FF, gives QColor(255, 0, 0). The
    // top byte is not read.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TColor TColorFromColor(const QColor& color)
{
    if (!color.isValid())
        return clNone;
    // The reverse packing: QColor(255, 0, 0) gives 0xFF, which is clRed.
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

bool IdentToColor(const QString& ident, TColor& color)
{
    // A linear, case-insensitive scan: "CLRED" and "clred" both give clRed.
    for (const NamedColor& n : kNames)
        if (ident.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            color = n.color;
            return true;
        }
    return false;
}

bool ColorToIdent(TColor color, QString& ident)
{
    // The first row with the colour wins, so clSilver is written as "clSilver" and never as
    // "clLtGray", though IdentToColor reads both.
    for (const NamedColor& n : kNames)
        if (n.color == color) {
            ident = QString::fromLatin1(n.name);
            return true;
        }
    return false;
}

bool TryStringToColor(const QString& text, TColor& color)
{
    // Surrounding blanks are ignored for names and numbers alike.
    const QString t = text.trimmed();
    if (IdentToColor(t, color))
        return true;
    qint64 v = 0;
    // The range accepts both the signed and the unsigned reading of 32 bits, so -16777211 and
    // 4278190085 both give 0xFF000005.
    if (!rtl::TryStrToInt64(t, v) || v < qint64(INT32_MIN) || v > qint64(UINT32_MAX))
        return false;
    color = TColor(quint32(v)); // "$FF000005" is the system colour, as the class library reads it
    return true;
}

TColor StringToColor(const QString& text)
{
    TColor color = clNone;
    // The message quotes the text as given, before trimming.
    if (!TryStringToColor(text, color))
        throw rtl::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return color;
}

QString ColorToString(TColor color)
{
    QString ident;
    if (ColorToIdent(color, ident))
        return ident;
    // With no name, the colour is written as eight upper-case hex digits after "$", zero-padded,
    // so 0x123456 gives "$00123456".
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

QColor SchemaColor(const QString& text, const QColor& fallback)
{
    TColor color = clNone;
    // Blank text, unreadable text, and clNone or clDefault (which give an invalid QColor) all
    // return the fallback.
    if (text.trimmed().isEmpty() || !TryStringToColor(text, color))
        return fallback;
    const QColor c = ColorFromTColor(color);
    return c.isValid() ? c : fallback;
}

} // namespace gui
