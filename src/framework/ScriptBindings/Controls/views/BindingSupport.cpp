/*
 * Implements PropertyWriter's chained registration calls and the conversion between TColor
 * integers and QColor. Each writer call forwards to the class binder and returns the writer, so
 * several properties of one class can be declared in a single statement. ColorFromTColor looks up
 * system colours in the application palette at the moment of the call. It maps clNone and
 * clDefault to an invalid QColor and unpacks every other value into red, green and blue bytes,
 * which TColorFromColor packs back.
 */
#include "framework/ScriptBindings/Controls/views/BindingSupport.h"

#include <QApplication>
#include <QPalette>

namespace scripting::detail {

PropertyWriter& PropertyWriter::ReadWrite(const QString& name, const QString& type, pascal::HostFn get,
                                          pascal::HostFn put)
{
    m_binder.AddAccessorProperty(name, type, std::move(get), std::move(put));
    return *this;
}

PropertyWriter& PropertyWriter::ReadOnly(const QString& name, const QString& type, pascal::HostFn get)
{
    m_binder.AddAccessorProperty(name, type, std::move(get));
    return *this;
}

PropertyWriter& PropertyWriter::Indexed(const QString& name, const QString& type, pascal::HostFn get,
                                        bool isDefault)
{
    // The empty setter makes the property read-only. The default directive lets a script index the
    // object itself, so X[i] means X.Items[i].
    m_binder.AddAccessorProperty(name, type, std::move(get), {}, QStringLiteral("Index: Integer"),
                                 isDefault ? QStringLiteral("; default;") : QString());
    return *this;
}

PropertyWriter& PropertyWriter::Method(const QString& declaration, pascal::HostFn fn)
{
    m_binder.AddMethod(declaration, std::move(fn));
    return *this;
}

namespace {

// The class library's system colours (index in the low byte) that have a palette role here.
QPalette::ColorRole SystemColorRole(int index)
{
    // Any index not listed falls back to the window background.
    switch (index) {
    case 5: // clWindow
        return QPalette::Base;
    case 8: // clWindowText
        return QPalette::Text;
    case 13: // clHighlight
        return QPalette::Highlight;
    case 14: // clHighlightText
        return QPalette::HighlightedText;
    case 18: // clBtnText
        return QPalette::ButtonText;
    case 16: // clBtnShadow
        return QPalette::Dark;
    case 20: // clBtnHighlight
        return QPalette::Light;
    case 23: // clInfoText
        return QPalette::ToolTipText;
    case 24: // clInfoBk
        return QPalette::ToolTipBase;
    case 17: // clGrayText
        return QPalette::PlaceholderText;
    default: // clBtnFace and the rest: the window background
        return QPalette::Window;
    }
}

} // namespace

QColor ColorFromTColor(qint64 color)
{
    // Cutting to 32 bits turns the negative script constants into their two's-complement form,
    // which has the top bit set.
    const auto bits = quint32(color);
    if (bits & 0x80000000u)
        return QApplication::palette().color(SystemColorRole(int(bits & 0xFF)));
    if (bits == 0x1FFFFFFFu || bits == 0x20000000u) // clNone, clDefault
        return QColor();
    // Example: 0x0080FF gives red 0xFF, green 0x80 and blue 0.
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

int TColorFromColor(const QColor& color)
{
    if (!color.isValid())
        return 0x20000000; // clDefault
    // Alpha is dropped. A system colour passed through ColorFromTColor comes back here as its RGB
    // value, not as its system constant.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace scripting::detail
