/*
 * Holds helpers shared by the editors: value comparison with a string fallback, '0'/'1'
 * check-state strings, image lookup through a replaceable resolver, and hyperlink checking and
 * opening through a replaceable opener. The resolver and the opener are function-local statics
 * that the Set functions overwrite. The opener starts out as QDesktopServices::openUrl, while the
 * resolver starts empty. EditDisplayText picks a formatting rule by the properties' kind and
 * otherwise falls back to the field's display text or the plain string of the value.
 */
#include "platform/widgets/dbeditors/DBEditSupport.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/gui/Colors.h"
#include "platform/rtl/Format.h"

#include <QDesktopServices>
#include <QIcon>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>

using rtl::Variant;

// ---- shared helpers ---------------------------------------------------------------------------

namespace {

TcxImageResolver& ImageResolver()
{
    // Empty until SetEditImageResolver is called, so EditImage returns a null icon before then.
    static TcxImageResolver resolver;
    return resolver;
}

THyperLinkOpener& HyperLinkOpener()
{
    static THyperLinkOpener opener = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    return opener;
}

// A bound field formats the value itself with the given format. Without a field, an empty format
// gives the plain string and any other format goes through FormatFloat. A value that does not
// convert to a number is shown as its string.
QString FormatNumber(const QString& format, const da::TDAField* field, const Variant& value)
{
    if (field)
        return field->DisplayTextOf(value, format);
    try {
        return format.isEmpty() ? rtl::VarToStr(value) : rtl::FormatFloat(format, rtl::VarToFloat(value));
    } catch (const rtl::Exception&) {
        return rtl::VarToStr(value); // not a number: shown as it is
    }
}

} // namespace

bool dbedit::SameValue(const Variant& a, const Variant& b)
{
    try {
        // VarSameValue can throw on values of unlike types; the catch then compares their string
        // forms instead.
        return rtl::VarSameValue(a, b);
    } catch (const rtl::Exception&) {
        return rtl::VarToStrDef(a, {}) == rtl::VarToStrDef(b, {}); // values of unlike kinds
    }
}

namespace {

// states lines up with items by index, and only '1' marks an item as checked. Items past the end
// of states count as unchecked, and extra characters are ignored. Example: items A,B,C with "101"
// give "A;C". With nothing checked, the empty text is returned.
QString CheckedCaptions(const QStringList& items, const QString& states, const QString& empty)
{
    QStringList checked;
    for (int i = 0; i < items.size() && i < states.size(); ++i)
        if (states.at(i) == QLatin1Char('1'))
            checked.append(items.at(i));
    return checked.isEmpty() ? empty : checked.join(QLatin1Char(';'));
}

} // namespace

QString dbedit::NormalizedStates(const QString& states, qsizetype count)
{
    // Pads or cuts the string to count, and any character other than '1' becomes '0'. Example:
    // "1x" with count 3 gives "100".
    QString result(count, QLatin1Char('0'));
    for (qsizetype i = 0; i < count && i < states.size(); ++i)
        if (states.at(i) == QLatin1Char('1'))
            result[i] = QLatin1Char('1');
    return result;
}

void SetEditImageResolver(TcxImageResolver resolver)
{
    ImageResolver() = std::move(resolver);
}

QIcon EditImage(const QString& imageName)
{
    // An unset resolver and an empty name both give a null icon.
    return ImageResolver() && !imageName.isEmpty() ? ImageResolver()(imageName) : QIcon();
}

bool IsSafeHyperLink(const QString& address, QString* normalized)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    // "www.x.cn" and "x.cn/a" are web addresses; "C:\x" or "/bin/sh" are not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // Text without a scheme is taken as a web address unless it starts like a path. Note that
    // "C:\x" does match the scheme pattern, with scheme "c", so it is refused further down because
    // its scheme is not accepted.
    if (!scheme.match(text).hasMatch()) {
        if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('\\')) ||
            text.startsWith(QLatin1Char('.')))
            return false;
        text.prepend(QStringLiteral("http://"));
    }
    // StrictMode makes malformed characters leave the URL invalid. Only http or https with a host,
    // or mailto with a path, pass the check, and normalized is written only on success.
    const QUrl url(text, QUrl::StrictMode);
    const QString s = url.scheme().toLower();
    const bool ok = url.isValid() &&
                    (((s == QLatin1String("http") || s == QLatin1String("https")) && !url.host().isEmpty()) ||
                     (s == QLatin1String("mailto") && !url.path().isEmpty()));
    if (ok && normalized)
        *normalized = url.toString();
    return ok;
}

void SetHyperLinkOpener(THyperLinkOpener opener)
{
    HyperLinkOpener() = std::move(opener);
}

bool OpenHyperLink(const QString& address)
{
    QString url;
    if (!IsSafeHyperLink(address, &url))
        return false;
    // The result reports whether the address passed the check, so it is true even when no opener
    // is set.
    if (HyperLinkOpener())
        HyperLinkOpener()(url);
    return true;
}

QString EditDisplayText(const TcxCustomEditProperties* properties, const da::TDAField* field,
                        const Variant& value)
{
    // Empty or Null gives an empty text for every kind. Null properties are treated as a plain
    // text edit.
    if (rtl::VarIsEmptyOrNull(value))
        return QString();
    const TcxEditKind kind = properties ? properties->Kind() : TcxEditKind::TextEdit;
    switch (kind) {
    case TcxEditKind::TextEdit: {
        const auto* p = PropertiesAs<TcxTextEditProperties>(properties);
        if (p && p->EchoMode == TcxEditEchoMode::eemPassword) {
            // A fixed mask: neither the characters nor their count.
            const QChar mask = p->PasswordChar.isNull() ? QChar(0x25CF) : p->PasswordChar;
            // Six mask characters whatever the length of the value, and an empty value shows
            // nothing.
            return rtl::VarToStr(value).isEmpty() ? QString() : QString(6, mask);
        }
        break;
    }
    case TcxEditKind::CurrencyEdit:
        return FormatNumber(PropertiesAs<TcxCurrencyEditProperties>(properties)->DisplayFormat, field, value);
    case TcxEditKind::CalcEdit:
        return FormatNumber(PropertiesAs<TcxCalcEditProperties>(properties)->DisplayFormat, field, value);
    case TcxEditKind::SpinEdit:
        return FormatNumber(PropertiesAs<TcxSpinEditProperties>(properties)->DisplayFormat, field, value);
    // Without a field, a date falls through to the plain string at the end.
    case TcxEditKind::DateEdit:
        if (field)
            return field->DisplayTextOf(value,
                                        PropertiesAs<TcxDateEditProperties>(properties)->DisplayFormat);
        break;
    case TcxEditKind::TimeEdit: {
        const QString format = PropertiesAs<TcxTimeEditProperties>(properties)->DisplayFormat;
        try {
            // An empty DisplayFormat uses the default time pattern, and a value that is not a time
            // is shown raw.
            return rtl::FormatDateTime(format.isEmpty() ? QStringLiteral("hh:nn:ss") : format,
                                       rtl::VarToDateTime(value));
        } catch (const rtl::Exception&) {
            return rtl::VarToStr(value); // not a time: shown as it is
        }
    }
    case TcxEditKind::ImageComboBox:
        // The first item whose value matches supplies the description. If none matches, the text
        // is empty rather than the raw value.
        for (const auto& item : PropertiesAs<TcxImageComboBoxProperties>(properties)->Items)
            if (dbedit::SameValue(item.Value, value))
                return item.Description;
        return QString();
    case TcxEditKind::RadioGroup:
        for (const auto& item : PropertiesAs<TcxRadioGroupProperties>(properties)->Items)
            if (dbedit::SameValue(item.Value, value))
                return item.Caption;
        return QString();
    case TcxEditKind::CheckComboBox: {
        const auto* p = PropertiesAs<TcxCheckComboBoxProperties>(properties);
        return CheckedCaptions(p->Items, rtl::VarToStr(value), p->EmptySelectionText);
    }
    case TcxEditKind::CheckGroup:
        return CheckedCaptions(PropertiesAs<TcxCheckGroupProperties>(properties)->Items, rtl::VarToStr(value),
                               {});
    case TcxEditKind::LookupComboBox: {
        const auto* p = PropertiesAs<TcxLookupComboBoxProperties>(properties);
        const da::TDADataTable* list = p->ListSource ? p->ListSource->DataTable() : nullptr;
        const QStringList listFields = p->ListFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // This needs an active list table and at least one list field. Key fields default to the
        // first list field, and ListFieldIndex is clamped: index 5 with 2 list fields picks the
        // second one. A Null lookup result shows as empty.
        if (!list || !list->Active() || listFields.isEmpty())
            return rtl::VarToStr(value);
        const QString keys = p->KeyFieldNames.isEmpty() ? listFields.first() : p->KeyFieldNames;
        const QString shown = listFields.value(std::clamp(p->ListFieldIndex, 0, int(listFields.size()) - 1));
        try {
            return rtl::VarToStrDef(list->Lookup(keys, value, shown), {});
        } catch (const rtl::Exception&) {
            return rtl::VarToStr(value); // a list without those fields shows the key
        }
    }
    case TcxEditKind::ColorComboBox:
    case TcxEditKind::ColorEdit:
        // The stored integer colour is shown as its upper-case hex name.
        return gui::ColorFromTColor(rtl::VarToInt(value)).name().toUpper();
    case TcxEditKind::RichEdit:
        return QTextDocumentFragment::fromHtml(rtl::VarToStr(value)).toPlainText();
    default:
        break;
    }
    // For kinds without their own rule, and for text edits that do not mask.
    return field ? field->DisplayTextOf(value) : rtl::VarToStr(value);
}
