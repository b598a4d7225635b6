/*
 * Saves and restores an object's own properties, those declared beyond QObject's, as keys of an
 * ini section, through Qt's meta-object system. KindOf decides for each property type whether it
 * is stored as an integer, a float or a string, recursed into as a nested object, or skipped. A
 * nested QObject property is stored under the section "<section>.<property name>", and a set of
 * visited objects, kept for the whole call, stops an object from being handled twice. Reading uses
 * each property's current value as the default, so a missing key leaves the property as it is.
 */
#include "framework/App_Function/IniPersist.h"

#include "platform/rtl/Variant.h"

#include <QMetaProperty>
#include <QSet>

namespace {

enum class Kind { Ordinal, Int64, Float, Text, Object, Skip };

Kind KindOf(const QMetaProperty& p)
{
    // The enum test comes first, so an enum property is stored as its integer value whatever its
    // type id.
    if (p.isEnumType())
        return Kind::Ordinal;
    const QMetaType type = p.metaType();
    // Checked before the switch, so any pointer to a QObject subclass counts as a nested object.
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return Kind::Object;
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::Char16:
    case QMetaType::Bool:
        return Kind::Ordinal;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return Kind::Int64;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Float;
    case QMetaType::QString:
    case QMetaType::QVariant:
        return Kind::Text;
    // Any other type is neither written nor read.
    default:
        return Kind::Skip;
    }
}

int Ordinal(const QVariant& v)
{
    // QChar and char16_t values are stored as their UTF-16 code, so 'A' is stored as 65.
    if (v.metaType().id() == QMetaType::QChar)
        return v.value<QChar>().unicode();
    if (v.metaType().id() == QMetaType::Char16)
        return int(v.value<char16_t>());
    return v.toInt();
}

QVariant FromOrdinal(const QMetaProperty& p, int value)
{
    switch (p.metaType().id()) {
    case QMetaType::QChar:
        return QVariant::fromValue(QChar(char16_t(value)));
    case QMetaType::Char16:
        return QVariant::fromValue(char16_t(value));
    case QMetaType::Bool:
        // Any non-zero stored value reads back as true.
        return QVariant(value != 0);
    default:
        break;
    }
    // Other ordinals are converted to the property's own type; an enum property receives the plain
    // int.
    QVariant v(value);
    if (!p.isEnumType())
        v.convert(p.metaType());
    return v;
}

QString SubSection(const QString& section, const QMetaProperty& p)
{
    // Section "Main" and property "font" give "Main.font"; a deeper object gives
    // "Main.font.<name>".
    return section + QLatin1Char('.') + QLatin1String(p.name());
}

// Objects already visited guard against properties that point back up the tree.
void Write(const QObject* self, rtl::TIniFile& ini, const QString& section, QSet<const QObject*>& seen)
{
    if (!self || seen.contains(self))
        return;
    seen.insert(self);
    const QMetaObject* mo = self->metaObject();
    // Starting past QObject's property count leaves out QObject's own properties, such as
    // objectName.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isReadable())
            continue;
        const QVariant value = p.read(self);
        const QString key = QLatin1String(p.name());
        switch (KindOf(p)) {
        case Kind::Ordinal:
            ini.WriteInteger(section, key, Ordinal(value));
            break;
        case Kind::Int64:
            ini.WriteInteger(section, key, int(value.toLongLong()));
            break;
        case Kind::Float:
            ini.WriteFloat(section, key, value.toDouble());
            break;
        case Kind::Text:
            ini.WriteString(section, key,
                            value.metaType().id() == QMetaType::QVariant
                                ? rtl::VarToStr(value.value<QVariant>())
                                : value.toString());
            break;
        case Kind::Object:
            // A null pointer property writes nothing, because Write returns at once for a null
            // object.
            Write(value.value<QObject*>(), ini, SubSection(section, p), seen);
            break;
        case Kind::Skip:
            break;
        }
    }
}

void Read(QObject* self, const rtl::TIniFile& ini, const QString& section, QSet<const QObject*>& seen)
{
    if (!self || seen.contains(self))
        return;
    seen.insert(self);
    const QMetaObject* mo = self->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isReadable())
            continue;
        // The current value serves as the default for every Read* call below.
        const QVariant current = p.read(self);
        const QString key = QLatin1String(p.name());
        const Kind kind = KindOf(p);
        // Object properties are handled before the writability test, so the properties of an
        // object behind a read-only pointer are still restored.
        if (kind == Kind::Object) {
            Read(current.value<QObject*>(), ini, SubSection(section, p), seen);
            continue;
        }
        if (!p.isWritable() || kind == Kind::Skip)
            continue;
        switch (kind) {
        case Kind::Ordinal:
            p.write(self, FromOrdinal(p, ini.ReadInteger(section, key, Ordinal(current))));
            break;
        case Kind::Int64: {
            QVariant v(qint64(ini.ReadInteger(section, key, int(current.toLongLong()))));
            v.convert(p.metaType());
            p.write(self, v);
            break;
        }
        case Kind::Float: {
            QVariant v(ini.ReadFloat(section, key, current.toDouble()));
            v.convert(p.metaType());
            p.write(self, v);
            break;
        }
        case Kind::Text: {
            const QString def = current.metaType().id() == QMetaType::QVariant
                                    ? rtl::VarToStr(current.value<QVariant>())
                                    : current.toString();
            const QString text = ini.ReadString(section, key, def);
            // A QVariant-typed property is given a QVariant that holds the text; any other text
            // property gets the string itself.
            p.write(self, p.metaType().id() == QMetaType::QVariant ? QVariant::fromValue(QVariant(text))
                                                                   : QVariant(text));
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

void WriteToIni(const QObject* Self, rtl::TIniFile& IniFile, const QString& Section)
{
    QSet<const QObject*> seen;
    // BeginUpdate and EndUpdate are paired on every path; after an exception EndUpdate runs and
    // the exception is rethrown.
    IniFile.BeginUpdate();
    try {
        Write(Self, IniFile, Section, seen);
    } catch (...) {
        IniFile.EndUpdate();
        throw;
    }
    IniFile.EndUpdate();
}

void ReadFromIni(QObject* Self, const rtl::TIniFile& IniFile, const QString& Section)
{
    QSet<const QObject*> seen;
    // Reads only, so no BeginUpdate/EndUpdate bracket is needed.
    Read(Self, IniFile, Section, seen);
}
