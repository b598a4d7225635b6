// TDevExpressModule: the edit repository and editor properties built from field attributes.

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_DevExpress/views/EditRepository.h"

#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/DisplayFormat.h"
#include "platform/rtl/SysUtils.h"

#include <array>
#include <exception>
#include <optional>

namespace {

// Turns a field's attribute lines into editor property settings, and maps an edit-type name to
// properties kept in an edit repository. GetProperties looks up "cxEdit" plus the type name and
// falls back to the repository's text edit item. BuildPropertiesProperty reads the common
// attributes through a TAttributeReader, then sends the properties to one Build* helper chosen by
// their concrete type. BuildProperties applies this to a field's own attributes;
// BuildMultiEditorProperties clones the repository properties for an editor described by separate
// lines. Unreadable values are logged with the field named and replaced by defaults, and
// exceptions from handlers or list-source lookup are logged rather than passed on.
void LogLine(const QString& text, TLogType type = mtWarning)
{
    if (AppCore && AppCore->Logger())
        AppCore->Logger()->Write(text, type, 0);
}

// RTL exceptions give their Message text; any other std::exception gives what() decoded as UTF-8.
QString ErrorText(const std::exception& e)
{
    if (const auto* rtlError = dynamic_cast<const rtl::Exception*>(&e))
        return rtlError->Message();
    return QString::fromUtf8(e.what());
}

// Pairs an enumeration value with the name written in attributes; Enumeration scans these tables
// in order.
template <class E> struct EnumName
{
    E Value;
    const char* Name;
};

// The names accepted for Properties.ImeMode, matched without regard to case.
constexpr std::array<EnumName<TImeMode>, 12> kImeModes{{
    {TImeMode::imDontCare, "imDontCare"},
    {TImeMode::imDisable, "imDisable"},
    {TImeMode::imClose, "imClose"},
    {TImeMode::imOpen, "imOpen"},
    {TImeMode::imSAlpha, "imSAlpha"},
    {TImeMode::imAlpha, "imAlpha"},
    {TImeMode::imHira, "imHira"},
    {TImeMode::imSKata, "imSKata"},
    {TImeMode::imKata, "imKata"},
    {TImeMode::imChinese, "imChinese"},
    {TImeMode::imSHanguel, "imSHanguel"},
    {TImeMode::imHanguel, "imHanguel"},
}};

// The names accepted for Properties.EchoMode.
constexpr std::array<EnumName<TcxEditEchoMode>, 2> kEchoModes{{
    {TcxEditEchoMode::eemNormal, "eemNormal"},
    {TcxEditEchoMode::eemPassword, "eemPassword"},
}};

// The names accepted for Properties.DropDownListStyle.
constexpr std::array<EnumName<TcxEditDropDownListStyle>, 3> kListStyles{{
    {TcxEditDropDownListStyle::lsEditFixedList, "lsEditFixedList"},
    {TcxEditDropDownListStyle::lsEditList, "lsEditList"},
    {TcxEditDropDownListStyle::lsFixedList, "lsFixedList"},
}};

// The names accepted for Properties.ScrollBars.
constexpr std::array<EnumName<TcxScrollStyle>, 4> kScrollStyles{{
    {TcxScrollStyle::ssNone, "ssNone"},
    {TcxScrollStyle::ssHorizontal, "ssHorizontal"},
    {TcxScrollStyle::ssVertical, "ssVertical"},
    {TcxScrollStyle::ssBoth, "ssBoth"},
}};

// The names accepted for Properties.ViewStyle.
constexpr std::array<EnumName<TcxTextEditViewStyle>, 4> kViewStyles{{
    {TcxTextEditViewStyle::vsNormal, "vsNormal"},
    {TcxTextEditViewStyle::vsHideCursor, "vsHideCursor"},
    {TcxTextEditViewStyle::vsButtonsOnly, "vsButtonsOnly"},
    {TcxTextEditViewStyle::vsButtonsAutoWidth, "vsButtonsAutoWidth"},
}};

// True only for the integer data types listed here, and false for a null field; check boxes on
// such fields store 1 and 0.
bool IsWholeNumberField(const da::TDAField* field)
{
    if (!field)
        return false;
    switch (field->DataType()) {
    case da::TDADataType::datInteger:
    case da::TDADataType::datLargeInt:
    case da::TDADataType::datByte:
    case da::TDADataType::datShortInt:
    case da::TDADataType::datWord:
    case da::TDADataType::datSmallInt:
    case da::TDADataType::datCardinal:
    case da::TDADataType::datLargeUInt:
        return true;
    default:
        return false;
    }
}

// A ";"-separated list: entries trimmed, empty entries dropped, so a stray separator
// adds no blank item.
QStringList SplitList(const QString& text)
{
    QStringList entries;
    // SkipEmptyParts drops ";;" but not " ; ", which is why entries are checked again after
    // trimming; for example "a; ;b" → [a, b].
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed();
        if (!entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

// The parts of a comma text: only commas separate (blanks stay inside a part), a part may be
// double-quoted with "" for a quote, and every part keeps its position even when empty.
QStringList CommaParts(const QString& entry)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote adds one quote character, and a lone quote ends
                // the quoting; any later characters still join the same part.
                if (i + 1 < entry.size() && entry.at(i + 1) == QLatin1Char('"')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"') && current.trimmed().isEmpty()) {
            // Drops any blanks before the opening quote. Blanks at the edges of a quoted part are
            // still trimmed when the part is appended.
            current.clear();
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            // For example, img, "Say ""hi""", 3 gives [img, Say "hi", 3].
            parts.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    // The last part is always appended, so "" gives one empty part and "a," gives [a, ""].
    parts.append(current.trimmed());
    return parts;
}

// Reads the attribute lines of one field; every value that cannot be read is logged with
// the field and the attribute named.
class TAttributeReader
{
public:
    // Keeps its own copy of the lines; the field may be null, and messages then name no field.
    TAttributeReader(const QStringList& lines, const da::TDAField* field) : m_field(field)
    {
        m_attributes.SetLines(lines);
    }

    bool Has(const QString& name) const { return m_attributes.IndexOfName(name) >= 0; }
    QString Value(const QString& name) const { return m_attributes.Values(name); }
    QString Trimmed(const QString& name) const { return m_attributes.Values(name).trimmed(); }

    // A missing or blank value gives def without a log entry; unreadable text is logged and also
    // gives def.
    bool Boolean(const QString& name, bool def) const
    {
        const QString text = Trimmed(name);
        bool value = def;
        if (text.isEmpty())
            return def;
        if (!rtl::TryStrToBool(text, value)) {
            Bad(name, text);
            return def;
        }
        return value;
    }

    // A missing or blank value gives def without a log entry; text that TryStrToInt rejects is
    // logged and gives def.
    int Integer(const QString& name, int def) const
    {
        const QString text = Trimmed(name);
        int value = def;
        if (text.isEmpty())
            return def;
        if (!rtl::TryStrToInt(text, value)) {
            Bad(name, text);
            return def;
        }
        return value;
    }

    // A whole number when given and readable; nullopt otherwise.
    std::optional<double> WholeNumber(const QString& name) const
    {
        const QString text = Trimmed(name);
        qint64 value = 0;
        if (text.isEmpty())
            return std::nullopt;
        if (!rtl::TryStrToInt64(text, value)) {
            Bad(name, text);
            return std::nullopt;
        }
        // The conversion to double loses precision above 2^53.
        return double(value);
    }

    // Sets target from an enumeration name (ignoring case); an empty value leaves it, an
    // unknown one leaves it and is logged.
    template <class E, size_t N>
    void Enumeration(const QString& name, const std::array<EnumName<E>, N>& names, E& target) const
    {
        const QString text = Trimmed(name);
        if (text.isEmpty())
            return;
        // The first name that matches wins.
        for (const EnumName<E>& n : names)
            if (text.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) {
                target = n.Value;
                return;
            }
        Bad(name, text);
    }

    // Logged with the default warning type.
    void Bad(const QString& name, const QString& value) const
    {
        LogLine(QStringLiteral("字段%1的属性%2的值无效: %3").arg(FieldName(), name, value));
    }

    // Gives "Orders.Price" for a table with logical name Orders and field Price, just "Price" when
    // there is no logical name, and an empty string for a null field.
    QString FieldName() const
    {
        if (!m_field)
            return QString();
        const da::TDADataTable* table = m_field->DataTable();
        return table && !table->LogicalName().isEmpty()
                   ? table->LogicalName() + QLatin1Char('.') + m_field->Name()
                   : m_field->Name();
    }

private:
    da::TDAAttributes m_attributes;
    const da::TDAField* m_field;
};

// Attribute names read by more than one builder.
const QString kItems = QStringLiteral("Properties.Items");
const QString kDisplayFormat = QStringLiteral("Properties.DisplayFormat");
const QString kMaxValue = QStringLiteral("Properties.MaxValue");
const QString kMinValue = QStringLiteral("Properties.MinValue");
const QString kColumns = QStringLiteral("Properties.Columns");

void BuildText(TcxTextEditProperties& p, const TAttributeReader& a)
{
    a.Enumeration(QStringLiteral("Properties.EchoMode"), kEchoModes, p.EchoMode);
    const QString passwordChar = a.Value(QStringLiteral("Properties.PasswordChar"));
    // The value is not trimmed, so its first character is used exactly as written, even if it is a
    // blank.
    if (!passwordChar.isEmpty())
        p.PasswordChar = passwordChar.at(0);
    // Items are replaced only when the attribute is present; a present but empty value clears
    // them.
    if (a.Has(QStringLiteral("Properties.LookupItems")))
        p.LookupItems = SplitList(a.Value(QStringLiteral("Properties.LookupItems")));
}

void BuildCurrency(TcxCurrencyEditProperties& p, const TAttributeReader& a)
{
    QString format = a.Value(kDisplayFormat);
    // A blank DisplayFormat falls back to the default currency format, and the same string serves
    // for both display and editing.
    if (format.trimmed().isEmpty())
        format = rtl::DefaultCurrencyFormat();
    p.DisplayFormat = format;
    p.EditFormat = format;
    p.DecimalPlaces = a.Integer(QStringLiteral("Properties.DecimalPlaces"), 2);
    // A limit is changed only when given and readable, so otherwise the earlier value stays.
    if (const std::optional<double> max = a.WholeNumber(kMaxValue))
        p.MaxValue = max;
    if (const std::optional<double> min = a.WholeNumber(kMinValue))
        p.MinValue = min;
}

void BuildImageCombo(TcxImageComboBoxProperties& p, const TAttributeReader& a)
{
    // Cleared first, so a rebuild does not add the items a second time.
    p.Items.clear();
    p.ShowDescriptions = a.Boolean(QStringLiteral("Properties.ShowDescriptions"), true);
    // Each entry is "image,description[,value]"; for example "ok,Done,1" → ImageName ok,
    // Description Done, Value "1". With "ok" alone the description is empty and Value is left at
    // its default.
    for (const QString& entry : SplitList(a.Value(QStringLiteral("Properties.ImageItems")))) {
        const QStringList parts = CommaParts(entry);
        TcxImageComboBoxItem item;
        item.ImageName = parts.value(0);
        item.Description = parts.value(1);
        if (parts.size() > 2)
            item.Value = parts.at(2);
        p.Items.append(item);
    }
}

void BuildCombo(TcxComboBoxProperties& p, const TAttributeReader& a)
{
    p.ImmediateDropDown = true;
    // Items are replaced only when the attribute is present.
    if (a.Has(kItems))
        p.Items = SplitList(a.Value(kItems));
    a.Enumeration(QStringLiteral("Properties.DropDownListStyle"), kListStyles, p.DropDownListStyle);
}

void BuildLookup(TcxLookupComboBoxProperties& p, const TAttributeReader& a, const TDevExpressModule& module)
{
    p.DropDownAutoSize = true;
    p.DropDownSizeable = true;
    p.ListFieldNames = a.Trimmed(QStringLiteral("Properties.ListFieldNames"));
    p.ListFieldIndex = a.Integer(QStringLiteral("Properties.ListFieldIndex"), 0);
    // Without a data source handler, ListSourceName and ListSource keep their earlier values.
    if (!module.OnGetDataSource)
        return;
    p.ListSourceName = a.Trimmed(QStringLiteral("Properties.ListSource"));
    // Reset before the call, so a throwing handler leaves no stale list source.
    p.ListSource = nullptr;
    try {
        p.ListSource = module.OnGetDataSource(p.ListSourceName);
    } catch (const std::exception& e) {
        // An unregistered source leaves the editor without a list; the rest is still built.
        LogLine(ErrorText(e), mtError);
        return;
    }
    // Key fields come from the list table's KeyFieldNames attribute and are left unchanged when
    // there is no source or no table.
    if (p.ListSource && p.ListSource->DataTable())
        p.KeyFieldNames =
            p.ListSource->DataTable()->CustomAttributes().Values(QStringLiteral("KeyFieldNames"));
}

void BuildButtonEdit(TcxButtonEditProperties& p, const TAttributeReader& a)
{
    a.Enumeration(QStringLiteral("Properties.ViewStyle"), kViewStyles, p.ViewStyle);
    // Buttons are cleared first. Each "image,caption" entry then becomes a text button whose hint
    // is its caption.
    p.Buttons.clear();
    for (const QString& entry : SplitList(a.Value(QStringLiteral("Properties.Buttons")))) {
        const QStringList parts = CommaParts(entry);
        TcxEditButton button;
        button.Kind = TcxEditButton::TKind::bkText;
        button.ImageName = parts.value(0);
        button.Caption = parts.value(1);
        button.Hint = button.Caption;
        p.Buttons.append(button);
    }
}

void BuildSpin(TcxSpinEditProperties& p, const TAttributeReader& a)
{
    // The value type is always set to float; the formats change only when DisplayFormat is
    // present.
    p.ValueType = TcxSpinValueType::vtFloat;
    if (a.Has(kDisplayFormat)) {
        p.DisplayFormat = a.Value(kDisplayFormat);
        p.EditFormat = p.DisplayFormat;
    }
    if (const std::optional<double> max = a.WholeNumber(kMaxValue))
        p.MaxValue = max;
    if (const std::optional<double> min = a.WholeNumber(kMinValue))
        p.MinValue = min;
}

void BuildMemo(TcxMemoProperties& p, const TAttributeReader& a)
{
    const QString lines = a.Trimmed(QStringLiteral("Properties.VisibleLineCount"));
    // An absent or blank value gives 0, unreadable text is logged and gives 2, and "5" gives 5.
    p.VisibleLineCount = 0;
    if (!lines.isEmpty() && !rtl::TryStrToInt(lines, p.VisibleLineCount)) {
        a.Bad(QStringLiteral("Properties.VisibleLineCount"), lines);
        p.VisibleLineCount = 2;
    }
    // When the attribute is present, an empty or unknown name leaves ScrollBars as it was; when it
    // is absent, vertical is used.
    if (a.Has(QStringLiteral("Properties.ScrollBars")))
        a.Enumeration(QStringLiteral("Properties.ScrollBars"), kScrollStyles, p.ScrollBars);
    else
        p.ScrollBars = TcxScrollStyle::ssVertical;
}

int Columns(const TAttributeReader& a)
{
    // Unreadable text is already logged by Integer and gives 1; a readable value below 1, such as
    // "0", is logged here and also gives 1.
    const int columns = a.Integer(kColumns, 1);
    if (columns < 1) {
        a.Bad(kColumns, a.Trimmed(kColumns));
        return 1;
    }
    return columns;
}

void BuildRadioGroup(TcxRadioGroupProperties& p, const TAttributeReader& a)
{
    p.Items.clear();
    p.Columns = Columns(a);
    for (const QString& entry : SplitList(a.Value(kItems))) {
        // Entries are split at the first "=", so "Yes=1" gives caption Yes and value 1, and
        // "a=b=c" gives caption a and value "b=c".
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        TcxRadioGroupItem item;
        if (equals < 0) {
            // Without "=" the caption is stored as it is shown.
            item.Caption = entry;
            item.Value = entry;
        } else {
            item.Caption = entry.left(equals).trimmed();
            item.Value = entry.mid(equals + 1).trimmed();
        }
        p.Items.append(item);
    }
}

} // namespace

TcxEditRepository* TDevExpressModule::EditRepository()
{
    // Only a direct child named "EditRepository" is found; otherwise a new repository is created
    // with this module as parent.
    auto* repository =
        findChild<TcxEditRepository*>(QStringLiteral("EditRepository"), Qt::FindDirectChildrenOnly);
    return repository ? repository : new TcxEditRepository(this);
}

TcxEditRepositoryItem* TDevExpressModule::GetRepositoryItem(const QString& editType)
{
    // The type is trimmed before it is looked up, so " Memo " → "cxEditMemo".
    return EditRepository()->FindItem(QStringLiteral("cxEdit") + editType.trimmed());
}

TcxCustomEditProperties* TDevExpressModule::GetProperties(const QString& editType)
{
    // A blank type, or one with no item, uses the repository's text edit item. Callers that need
    // their own copy clone the properties, as BuildMultiEditorProperties does.
    TcxEditRepositoryItem* item = editType.trimmed().isEmpty() ? nullptr : GetRepositoryItem(editType);
    if (!item)
        item = EditRepository()->ItemOfKind(TcxEditKind::TextEdit);
    return item->Properties();
}

TcxEditKind TDevExpressModule::GetPropertiesClass(const QString& editType)
{
    return GetProperties(editType)->Kind();
}

void TDevExpressModule::BuildProperties(QObject* item, TcxCustomEditProperties* properties,
                                        da::TDAField* field, da::TDADataSource* dataSource)
{
    // Null properties are skipped silently, while a missing field is logged as an error.
    if (!properties)
        return;
    if (!field) {
        LogLine(QStringLiteral("生成编辑器属性时没有字段"), mtError);
        return;
    }
    BuildPropertiesProperty(properties, field->CustomAttributes().Lines(), field);
    if (!OnPropertiesBuilt)
        return;
    try {
        // The empty list tells the handler that the field's own attributes were used, whereas
        // BuildMultiEditorProperties passes its lines.
        OnPropertiesBuilt(item, properties, field, dataSource, QStringList());
    } catch (const std::exception& e) {
        // A failing handler must not stop the rest of the form or grid from being built.
        LogLine(ErrorText(e), mtError);
    }
}

void TDevExpressModule::BuildPropertiesProperty(TcxCustomEditProperties* properties,
                                                const QStringList& attributes, da::TDAField* field)
{
    if (!properties)
        return;
    const TAttributeReader a(attributes, field);
    // Editing is on by default, so ReadOnly is false unless Options.Editing reads false.
    properties->ReadOnly = !a.Boolean(QStringLiteral("Options.Editing"), true);
    properties->ImmediatePost = a.Boolean(QStringLiteral("Properties.ImmediatePost"), false);
    if (properties->IsTextLike()) {
        a.Enumeration(QStringLiteral("Properties.ImeMode"), kImeModes, properties->ImeMode);
        // An IME mode of imOpen also gets the default IME name.
        if (properties->ImeMode == TImeMode::imOpen)
            properties->ImeName = DefaultIME();
    }

    // Exactly one branch runs: the first whose PropertiesAs cast succeeds.
    if (auto* p = PropertiesAs<TcxTextEditProperties>(properties)) {
        BuildText(*p, a);
    } else if (auto* p = PropertiesAs<TcxCheckBoxProperties>(properties)) {
        // Only on whole-number fields are 1 and 0 stored; other fields keep their checked and
        // unchecked values.
        if (IsWholeNumberField(field)) {
            p->ValueChecked = 1;
            p->ValueUnchecked = 0;
        }
    } else if (auto* p = PropertiesAs<TcxCurrencyEditProperties>(properties)) {
        BuildCurrency(*p, a);
    } else if (auto* p = PropertiesAs<TcxImageComboBoxProperties>(properties)) {
        BuildImageCombo(*p, a);
    } else if (auto* p = PropertiesAs<TcxDateEditProperties>(properties)) {
        p->SaveTime = a.Boolean(QStringLiteral("Properties.SaveTime"), false);
    } else if (PropertiesAs<TcxPopupEditProperties>(properties)) {
        // The pop-up edit takes nothing more from the attributes.
    } else if (auto* p = PropertiesAs<TcxComboBoxProperties>(properties)) {
        BuildCombo(*p, a);
    } else if (auto* p = PropertiesAs<TcxLookupComboBoxProperties>(properties)) {
        BuildLookup(*p, a, *this);
    } else if (auto* p = PropertiesAs<TcxButtonEditProperties>(properties)) {
        BuildButtonEdit(*p, a);
    } else if (auto* p = PropertiesAs<TcxHyperLinkEditProperties>(properties)) {
        p->SingleClick = true;
    } else if (auto* p = PropertiesAs<TcxMaskEditProperties>(properties)) {
        // The mask kind is always set; the mask changes only when EditMask is present.
        p->MaskKind = TcxMaskKind::emkRegExprEx;
        if (a.Has(QStringLiteral("Properties.EditMask")))
            p->EditMask = a.Value(QStringLiteral("Properties.EditMask"));
    } else if (auto* p = PropertiesAs<TcxCalcEditProperties>(properties)) {
        if (a.Has(kDisplayFormat))
            p->DisplayFormat = a.Value(kDisplayFormat);
    } else if (auto* p = PropertiesAs<TcxSpinEditProperties>(properties)) {
        BuildSpin(*p, a);
    } else if (auto* p = PropertiesAs<TcxMemoProperties>(properties)) {
        BuildMemo(*p, a);
    } else if (auto* p = PropertiesAs<TcxCheckComboBoxProperties>(properties)) {
        // Items are always replaced, so a missing attribute gives an empty list.
        p->Items = SplitList(a.Value(kItems));
    } else if (auto* p = PropertiesAs<TcxCheckGroupProperties>(properties)) {
        p->Columns = Columns(a);
        p->Items = SplitList(a.Value(kItems));
    } else if (auto* p = PropertiesAs<TcxRadioGroupProperties>(properties)) {
        BuildRadioGroup(*p, a);
    } else if (auto* p = PropertiesAs<TcxImageProperties>(properties)) {
        p->SmartImage = true;
    }
}

std::unique_ptr<TcxCustomEditProperties>
TDevExpressModule::BuildMultiEditorProperties(QObject* item, const QStringList& lines, da::TDAField* field,
                                              da::TDADataSource* dataSource)
{
    // Gives nullptr for no field, no lines, or any exception. On success the caller owns a clone,
    // and the repository item is left unchanged.
    if (!field || lines.isEmpty())
        return nullptr;
    try {
        da::TDAAttributes attributes;
        attributes.SetLines(lines);
        std::unique_ptr<TcxCustomEditProperties> properties =
            GetProperties(attributes.Values(QStringLiteral("Properties")))->Clone();
        BuildPropertiesProperty(properties.get(), lines, field);
        if (OnPropertiesBuilt)
            OnPropertiesBuilt(item, properties.get(), field, dataSource, lines);
        return properties;
    } catch (const std::exception& e) {
        // The column's own editor stays for this cell.
        LogLine(ErrorText(e), mtError);
        return nullptr;
    }
}

QStringList TDevExpressModule::AttributeLines(const QString& text)
{
    QString normalized = text;
    // CRLF is replaced before a lone CR so that it turns into one line break, not two; "a\r\nb\rc"
    // → [a, b, c]. Only empty lines are dropped, so lines of blanks stay.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normalized.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
