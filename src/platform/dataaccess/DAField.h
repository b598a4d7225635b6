#pragma once
// A field of the in-memory table: its definition and typed access to the value of the
// table's active record.

#include "platform/dataaccess/DAAttributes.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DATypes.h"

#include <QHash>
#include <QPointer>

#include <functional>

namespace da {

class TDAField
{
public:
    TDAField(TDADataTable* table, const QString& name, TDADataType type, int size, TFieldKind kind);

    TDADataTable* DataTable() const { return m_table; }
    int Index() const { return m_index; }

    // Definition
    const QString& Name() const { return m_name; }
    QString FieldName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    TDADataType DataType() const { return m_type; }
    void SetDataType(TDADataType t); // only while the table is closed
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    TFieldKind FieldKind() const { return m_kind; }
    bool Calculated() const { return m_kind == TFieldKind::fkCalculated; }
    bool Lookup() const { return m_kind == TFieldKind::fkLookup; }
    bool Required() const { return m_required; }
    void SetRequired(bool v) { m_required = v; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    bool InPrimaryKey() const { return m_inPrimaryKey; }
    void SetInPrimaryKey(bool v) { m_inPrimaryKey = v; }
    const QString& DefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(const QString& text) { m_defaultValue = text; }
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString& s) { m_displayLabel = s; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a) { m_alignment = a; }
    int DecimalPrecision() const { return m_precision; }
    void SetDecimalPrecision(int v) { m_precision = v; }
    int DecimalScale() const { return m_scale; }
    void SetDecimalScale(int v) { m_scale = v; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    bool LogChanges() const { return m_logChanges; }
    void SetLogChanges(bool v) { m_logChanges = v; }
    TDAAttributes& CustomAttributes() { return m_attributes; }
    const TDAAttributes& CustomAttributes() const { return m_attributes; }

    // Lookup definition: this table's KeyFields find the record of LookupSource whose
    // LookupKeyFields hold the same values; the field shows its LookupResultField.
    const QString& KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString& v) { m_keyFields = v; }
    TDADataSource* LookupSource() const { return m_lookupSource; }
    void SetLookupSource(TDADataSource* source);
    const QString& LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString& v)
    {
        m_lookupKeyFields = v;
        ClearLookupCache();
    }
    const QString& LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString& v)
    {
        m_lookupResultField = v;
        ClearLookupCache();
    }
    bool LookupCache() const { return m_lookupCache; }
    void SetLookupCache(bool v)
    {
        m_lookupCache = v;
        ClearLookupCache();
    }
    void ClearLookupCache() { m_cache.clear(); }

    // Value of the active record
    Variant Value() const;
    void SetValue(const Variant& v);
    Variant AsVariant() const { return Value(); }
    void SetAsVariant(const Variant& v) { SetValue(v); }
    QString AsString() const;
    void SetAsString(const QString& s);
    int AsInteger() const;
    void SetAsInteger(int v);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v);
    double AsFloat() const;
    void SetAsFloat(double v);
    rtl::Currency AsCurrency() const;
    void SetAsCurrency(rtl::Currency v);
    rtl::Decimal AsDecimal() const;
    void SetAsDecimal(const rtl::Decimal& v);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    bool IsNull() const;
    void Clear() { SetValue(rtl::Null()); }
    // The value before the current edit (the stored record); Null for a new record.
    Variant OldValue() const;
    // The active record's value as every view shows it: DisplayTextOf(Value()).
    QString DisplayText() const;
    // The one text of a value of this field for grids, editors, exports and reports: empty
    // for Null, numbers under the field's DisplayFormat when it has one, floats with the
    // scale's decimals when there is one, date-times without the time at midnight, Booleans
    // as True and False, blobs as (BLOB). A column's or editor's own display format overrides
    // the field's: a picture for numbers (FormatFloat, FormatCurr) and date-times
    // (FormatDateTime); other types ignore it.
    QString DisplayTextOf(const Variant& value, const QString& columnFormat = QString()) const;
    // The field's own picture: the "Properties.DisplayFormat" attribute of a number field;
    // without one, a currency field shows two decimals whatever the scale it is kept with.
    QString DisplayFormat() const;

    // Raised after every assignment to the edited or inserted record's value of this field
    // (also when the value stays the same, and while controls are disabled), once the value
    // is stored; a handler may assign other fields, and this one, again.
    std::function<void(TDAField*)> OnChange;

    // Converts a value to this field's type; EConvertError naming the field when it cannot.
    Variant Coerce(const Variant& v) const;
    // Converts a value text of the record-text and default-value forms (locale-independent).
    Variant FromText(const QString& text) const;

private:
    friend class TDADataTable;
    TDADataTable* m_table;
    int m_index = -1;
    QString m_name;
    TDADataType m_type;
    int m_size;
    TFieldKind m_kind;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_inPrimaryKey = false;
    bool m_visible = true;
    bool m_logChanges = true;
    bool m_lookupCache = false;
    TAlignment m_alignment = TAlignment::taLeftJustify;
    int m_precision = 0;
    int m_scale = 0;
    QString m_defaultValue;
    QString m_displayLabel;
    TDAAttributes m_attributes;
    QString m_keyFields;
    QPointer<TDADataSource> m_lookupSource;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
    mutable QHash<QString, Variant> m_cache;
    mutable quint64 m_cacheVersion = 0;
};

} // namespace da
