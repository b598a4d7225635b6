// TCustomData: rights, editing, navigation, accessors, filters and opening by conditions.

#include "framework/App_DAModel/CustomData.h"

#include "platform/dataaccess/DADataAdapter.h"
#include "platform/dataaccess/DAWhereText.h"
#include "platform/rtl/Cp936.h"
#include "platform/rtl/Exceptions.h"

using da::TDADataTable;
using da::TDAField;
using da::TDatasetState;
using da::TDAWhereExpression;

namespace {

bool IsEditing(const TDADataTable* t)
{
    // Any unposted record state: editing an existing row or inserting a new one.
    return t->State() == TDatasetState::dsEdit || t->State() == TDatasetState::dsInsert;
}

} // namespace

// Properties read through to the table -----------------------------------------------------

QString TCustomData::IndexFieldNames()
{
    return Table()->IndexFieldNames();
}
void TCustomData::SetIndexFieldNames(const QString& v)
{
    Table()->SetIndexFieldNames(v);
}
bool TCustomData::LogChanges()
{
    return Table()->LogChanges();
}
void TCustomData::SetLogChanges(bool v)
{
    Table()->SetLogChanges(v);
}
int TCustomData::MaxRecords()
{
    return Table()->MaxRecords();
}
void TCustomData::SetMaxRecords(int v)
{
    Table()->SetMaxRecords(v);
}
da::TDAAttributes& TCustomData::CustomAttributes()
{
    return Table()->CustomAttributes();
}
da::TDAAttributes& TCustomData::FieldCustomAttributes(const QString& FieldName)
{
    // FieldByName goes through Table(), so the schema is fetched if needed before the field is
    // looked up.
    return FieldByName(FieldName)->CustomAttributes();
}
bool TCustomData::FieldLogChanges(const QString& FieldName)
{
    return FieldByName(FieldName)->LogChanges();
}
void TCustomData::SetFieldLogChanges(const QString& FieldName, bool v)
{
    FieldByName(FieldName)->SetLogChanges(v);
}
QString TCustomData::FieldDisplayLabel(const QString& FieldName)
{
    return FieldByName(FieldName)->DisplayLabel();
}
void TCustomData::SetFieldDisplayLabel(const QString& FieldName, const QString& v)
{
    FieldByName(FieldName)->SetDisplayLabel(v);
}

rtl::Variant TCustomData::ParamValue(const QString& ParamName)
{
    const da::TDAParam* p = Table()->Params().FindParam(ParamName);
    if (!p)
        da::DatabaseErrorFmt("Parameter '%s' not found", ParamName);
    // Reached only when FindParam found the parameter.
    return p->Value;
}

void TCustomData::SetParamValue(const QString& ParamName, const rtl::Variant& v)
{
    da::TDAParam* p = Table()->Params().FindParam(ParamName);
    if (!p)
        da::DatabaseErrorFmt("Parameter '%s' not found", ParamName);
    p->Value = v;
}

rtl::Variant TCustomData::OldValue(const QString& FieldName)
{
    return FieldByName(FieldName)->OldValue();
}

rtl::Variant TCustomData::GetKeyValue()
{
    TDADataTable* t = Table();
    // No current row gives null; masters and default values rely on this.
    if (t->Eof())
        return rtl::Null();
    // The key names are used as one field name.
    return t->FieldByName(m_keyFieldNames)->Value();
}

QString TCustomData::Description()
{
    const QString v = Table()->CustomAttributes().Values(QStringLiteral("Description"));
    // Falls back to the logical name when the "Description" attribute is empty.
    return v.isEmpty() ? m_logicalName : v;
}

QString TCustomData::Category()
{
    const QString v = Table()->CustomAttributes().Values(QStringLiteral("Category"));
    return v.isEmpty() ? QStringLiteral("未分类") : v;
}

TDataViewType TCustomData::DefaultViewType()
{
    // The names follow the order of TDataViewType, so index i is the matching value.
    static const char* const names[] = {"dvGrid", "dvBand",  "dvCard", "dvChart",
                                        "dvTree", "dvPivot", "dvForm"};
    const QString v = Table()->CustomAttributes().Values(QStringLiteral("DefaultViewType")).trimmed();
    // Matching ignores case; for example, "dvcard" gives dvCard.
    for (int i = 0; i < 7; ++i)
        if (v.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return TDataViewType(i);
    return TDataViewType::dvGrid; // empty, or a name the views do not know
}

// Rights ---------------------------------------------------------------------------------

bool TCustomData::CanEdit()
{
    TDADataTable* t = Table();
    // Editing needs an open, writable table that is browsing and has a current record.
    return !t->ReadOnly() && t->Active() && !t->Eof() && t->State() == TDatasetState::dsBrowse;
}

bool TCustomData::CanDelete()
{
    return CanEdit();
}

bool TCustomData::CanInsert()
{
    // A detail whose master has no current row cannot take a row, because its foreign field would
    // be null.
    if (m_masterData && m_masterData->Table()->Eof())
        return false;
    TDADataTable* t = Table();
    return !t->ReadOnly() && t->Active();
}

bool TCustomData::CanSave()
{
    return IsEditing(Table());
}

bool TCustomData::CanCancel()
{
    return IsEditing(Table());
}

bool TCustomData::CanQuery()
{
    // As for inserting, a detail cannot query without a master row, and no query runs while a
    // record is being edited.
    if (m_masterData && m_masterData->Table()->Eof())
        return false;
    return !IsEditing(Table());
}

bool TCustomData::CanPrint()
{
    TDADataTable* t = Table();
    // Table() runs first, so m_reporterNames has been read from the schema before it is counted.
    return t->Active() && !t->Eof() && t->State() == TDatasetState::dsBrowse && m_reporterNames.Count() > 0;
}

// Editing and navigation -------------------------------------------------------------------

void TCustomData::Edit()
{
    Table()->Edit();
}
void TCustomData::Insert()
{
    // Append adds the new row at the end; AfterInsert then fills in the defaults.
    Table()->Append();
}
void TCustomData::Delete()
{
    Table()->Delete();
}
void TCustomData::Save()
{
    // Does nothing outside edit or insert; AutoSaveChanges and EditWithNoLogChanges rely on this.
    if (CanSave())
        Table()->Post();
}
void TCustomData::Cancel()
{
    if (CanCancel())
        Table()->Cancel();
}
void TCustomData::First()
{
    Table()->First();
}
void TCustomData::Prior()
{
    Table()->Prior();
}
void TCustomData::Next()
{
    Table()->Next();
}
void TCustomData::Last()
{
    Table()->Last();
}
bool TCustomData::Eof()
{
    return Table()->Eof();
}
int TCustomData::RecID()
{
    // Zero-based index: record 1 gives 0, and an empty table's RecNo minus one.
    return Table()->RecNo() - 1;
}
int TCustomData::RecordCount()
{
    return Table()->RecordCount();
}
TDAField* TCustomData::FieldByName(const QString& AName)
{
    return Table()->FieldByName(AName);
}
da::TBookmark TCustomData::GetBookmark()
{
    return Table()->GetBookmark();
}
void TCustomData::GotoBookmark(const da::TBookmark& ABookmark)
{
    Table()->GotoBookmark(ABookmark);
}
void TCustomData::FreeBookmark(const da::TBookmark& ABookmark)
{
    Table()->FreeBookmark(ABookmark);
}
bool TCustomData::Locate(const QString& KeyFields, const rtl::Variant& KeyValues, da::TLocateOptions Options)
{
    return Table()->Locate(KeyFields, KeyValues, Options);
}
void TCustomData::DisableControls()
{
    Table()->DisableControls();
}
void TCustomData::EnableControls()
{
    Table()->EnableControls();
}

void TCustomData::DoPopupValue(const QString&, TCustomData*, bool&) {}

// Typed accessors --------------------------------------------------------------------------

QString TCustomData::AsString(const QString& AFieldName)
{
    return FieldByName(AFieldName)->AsString();
}
void TCustomData::SetAsString(const QString& AFieldName, const QString& v)
{
    FieldByName(AFieldName)->SetAsString(v);
}
bool TCustomData::AsBoolean(const QString& AFieldName)
{
    return FieldByName(AFieldName)->AsBoolean();
}
void TCustomData::SetAsBoolean(const QString& AFieldName, bool v)
{
    FieldByName(AFieldName)->SetAsBoolean(v);
}
int TCustomData::AsInteger(const QString& AFieldName)
{
    return FieldByName(AFieldName)->AsInteger();
}
void TCustomData::SetAsInteger(const QString& AFieldName, int v)
{
    FieldByName(AFieldName)->SetAsInteger(v);
}
double TCustomData::AsFloat(const QString& AFieldName)
{
    return FieldByName(AFieldName)->AsFloat();
}
void TCustomData::SetAsFloat(const QString& AFieldName, double v)
{
    FieldByName(AFieldName)->SetAsFloat(v);
}
QDateTime TCustomData::AsDateTime(const QString& AFieldName)
{
    return FieldByName(AFieldName)->AsDateTime();
}
void TCustomData::SetAsDateTime(const QString& AFieldName, const QDateTime& v)
{
    FieldByName(AFieldName)->SetAsDateTime(v);
}
rtl::Currency TCustomData::AsCurrency(const QString& AFieldName)
{
    return FieldByName(AFieldName)->AsCurrency();
}
void TCustomData::SetAsCurrency(const QString& AFieldName, rtl::Currency v)
{
    FieldByName(AFieldName)->SetAsCurrency(v);
}
rtl::Variant TCustomData::AsVariant(const QString& AFieldName)
{
    return FieldByName(AFieldName)->AsVariant();
}
void TCustomData::SetAsVariant(const QString& AFieldName, const rtl::Variant& v)
{
    FieldByName(AFieldName)->SetAsVariant(v);
}
rtl::Decimal TCustomData::AsDecimal(const QString& AFieldName)
{
    return FieldByName(AFieldName)->AsDecimal();
}
void TCustomData::SetAsDecimal(const QString& AFieldName, const rtl::Decimal& v)
{
    FieldByName(AFieldName)->SetAsDecimal(v);
}

QString TCustomData::GetRecordText(const QString& AFieldNames, const QString& ASeperator)
{
    QStringList pieces;
    // For "Code;Name" this gives "<Code label>:<value> <Name label>:<value>" with the default
    // separator; each name is trimmed before lookup.
    for (const QString& name : AFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const TDAField* f = FieldByName(name.trimmed());
        pieces << f->DisplayLabel() + QLatin1Char(':') + f->AsString();
    }
    return pieces.join(ASeperator);
}

void TCustomData::EditWithNoLogChanges(const QStringList& FieldNames, const rtl::VariantArray& FieldValues)
{
    if (FieldNames.size() != FieldValues.size())
        throw rtl::EAssertionFailed(
            QStringLiteral("EditWithNoLogChanges: names and values differ in number"));
    TDADataTable* t = Table();
    const bool logChanges = t->LogChanges();
    // Changes made while logging is off are not recorded as changes to send.
    t->SetLogChanges(false);
    try {
        Edit();
        for (qsizetype i = 0; i < FieldNames.size(); ++i)
            SetAsVariant(FieldNames[i], FieldValues[i]);
        Save();
    } catch (...) {
        // The earlier setting comes back on the error path too, and the error is passed on.
        t->SetLogChanges(logChanges);
        throw;
    }
    t->SetLogChanges(logChanges);
}

void TCustomData::SetFilterText(const QString& AText)
{
    TDADataTable* t = Table();
    // Unfiltered first; an empty text stays unfiltered.
    t->SetFiltered(false);
    if (!AText.isEmpty()) {
        t->SetFilter(AText);
        t->SetFiltered(true);
    }
}

// Opening by conditions --------------------------------------------------------------------

namespace {

da::TDAWhereExpressionPtr Condition(TDADataTable* t, const QString& fieldName, const rtl::Variant& value,
                                    TDABinaryOperator op)
{
    const TDAField* f = t->FieldByName(fieldName);
    // The field name comes from the table's field, and the constant gets that field's data type,
    // so the value is compared as the field's type.
    return TDAWhereExpression::NewBinary(op, TDAWhereExpression::NewField(t->LogicalName(), f->Name()),
                                         TDAWhereExpression::NewConstant(value, f->DataType()));
}

} // namespace

void TCustomData::OpenByFieldValue(const QString& AFieldName, const rtl::Variant& AValue,
                                   TDABinaryOperator AOperator)
{
    // Close saves any pending edit (when AutoSave is on) before the conditions change.
    Close();
    TDADataTable* t = Table();
    t->Where().Clear();
    t->Where().SetExpression(Condition(t, AFieldName, AValue, AOperator));
    Open();
}

void TCustomData::OpenByKeyValue(const rtl::Variant& AValue)
{
    // Uses the key field names as one field, as GetKeyValue does.
    OpenByFieldValue(m_keyFieldNames, AValue, TDABinaryOperator::dboEqual);
}

void TCustomData::OpenByWhereText(const QString& AText)
{
    Close();
    TDADataTable* t = Table();
    t->Where().Clear();
    // The text replaces any previous condition; empty text leaves no where clause.
    t->Where().SetText(AText);
    Open();
}

bool TCustomData::RefreshRecord()
{
    TDADataTable* t = Table();
    const QStringList keys = KeyFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Each of these cases returns false and leaves the record untouched.
    if (!t->DataAdapter() || !t->Active() || t->RecordCount() == 0 || keys.isEmpty() ||
        t->State() != da::TDatasetState::dsBrowse)
        return false;
    // The record as the server lists it now: the table's conditions (its parameters) and its key.
    TDADataTable fresh;
    fresh.SetLogicalName(t->LogicalName());
    fresh.SetDataAdapter(t->DataAdapter());
    // The same parameters as the table, so the server applies the same conditions it used to list
    // the record.
    fresh.Params() = t->Params();
    da::TDAWhereExpressionPtr where;
    for (const QString& key : keys) {
        // Each key field is matched against the current record's value, and the conditions are
        // joined with and; for example, "ID;Line" gives ID = 12 and Line = 3.
        auto c =
            Condition(t, key.trimmed(), t->FieldByName(key.trimmed())->Value(), TDABinaryOperator::dboEqual);
        where = where ? TDAWhereExpression::NewBinary(TDABinaryOperator::dboAnd, where, c) : c;
    }
    fresh.Where().SetExpression(where);
    t->DataAdapter()->Fill(fresh);
    // The server no longer lists this record under these conditions.
    if (fresh.RecordCount() == 0)
        return false;
    QStringList names;
    QVector<rtl::Variant> values;
    for (int i = 0; i < t->FieldCount(); ++i) {
        const TDAField* f = t->Fields(i);
        if (f->FieldKind() != da::TFieldKind::fkData)
            continue;
        // Only stored fields that the server returned are copied; calculated and lookup fields
        // recompute on their own.
        if (const TDAField* source = fresh.FindField(f->Name())) {
            names << f->Name();
            values << source->Value();
        }
    }
    // MergeValues writes into the current record, by bookmark, as the server's values rather than
    // as a change to send.
    t->MergeValues(t->GetBookmark(), names, values);
    return true;
}

void TCustomData::BuildDynamicWhere(const QStringList& AFieldNames, const rtl::VariantArray& AFieldValues,
                                    const QList<TDABinaryOperator>& AOperators,
                                    const QList<TDABinaryOperator>& AListOperator)
{
    const qsizetype n = AFieldNames.size();
    // One value and one operator per field, and one joining operator between each pair of
    // neighbours (n - 1).
    if (AFieldValues.size() != n || AOperators.size() != n)
        throw rtl::Exception(QStringLiteral("查询字段列表、值列表、比较符列表的个数不一致"));
    if (AListOperator.size() != n - 1)
        throw rtl::Exception(QStringLiteral("条件列表个数不等于字段列表个数-1"));
    // Only sets the condition and leaves the table closed; OpenByList opens it.
    Close();
    TDADataTable* t = Table();
    t->Where().Clear();
    da::TDAWhereExpressionPtr e;
    for (qsizetype i = 0; i < n; ++i) {
        auto c = Condition(t, AFieldNames[i], AFieldValues[i], AOperators[i]);
        // Built from the left: fields a, b, c with joins [and, or] give ((a and b) or c).
        e = i == 0 ? c : TDAWhereExpression::NewBinary(AListOperator[i - 1], e, c);
    }
    t->Where().SetExpression(e);
}

void TCustomData::OpenByList(const QStringList& AFieldNames, const rtl::VariantArray& AFieldValues,
                             const QList<TDABinaryOperator>& AOperators,
                             const QList<TDABinaryOperator>& AListOperator)
{
    Close();
    BuildDynamicWhere(AFieldNames, AFieldValues, AOperators, AListOperator);
    Open();
}

void TCustomData::OpenByPeriod(const QString& ADateFieldName, const QDateTime& ABeginDate,
                               const QDateTime& AEndDate)
{
    // Both bounds are inclusive: the date field is >= ABeginDate and <= AEndDate.
    OpenByList({ADateFieldName, ADateFieldName}, {ABeginDate, AEndDate},
               {TDABinaryOperator::dboGreaterOrEqual, TDABinaryOperator::dboLessOrEqual},
               {TDABinaryOperator::dboAnd});
}

void TCustomData::OpenByParam(const QStringList& AParamNames, const rtl::VariantArray& AParamValues)
{
    if (AParamNames.size() != AParamValues.size())
        throw rtl::Exception(QStringLiteral("查询参数名称和值列表个数不一致"));
    TDADataTable* t = Table();
    // No auto-save here, but a pending change that the close drops is not dropped silently.
    if (IsEditing(t) && t->Modified())
        LogLostChange(QStringLiteral("按参数查询"), QStringLiteral("关闭数据时放弃"));
    // This is the table's own Close, not TCustomData::Close, so AutoSave does not run and an
    // unposted change is dropped after the log above.
    t->Close();
    for (qsizetype i = 0; i < AParamNames.size(); ++i)
        SetParamValue(AParamNames[i], AParamValues[i]);
    Open();
}

// Filters ----------------------------------------------------------------------------------

void TCustomData::SetFixFilter(const QString& AFieldName, const QString& AValue, TDABinaryOperator AOperator)
{
    m_fixFilterField = AFieldName;
    m_fixFilterValue = AValue;
    // Only stored here; GetFixFilterWhereText turns it into where text for the filters.
    m_fixFilterOperator = AOperator;
}

QString TCustomData::GetFixFilterWhereText()
{
    if (m_fixFilterField.isEmpty())
        return QString();
    // Field name, then the operator's text, then the value as a where literal.
    return m_fixFilterField + da::BinaryOperatorText(m_fixFilterOperator) +
           da::WhereLiteral(m_fixFilterValue);
}

QString TCustomData::FilterClauses(const QString& AFilterText)
{
    const bool like = m_filterOperator == QLatin1String("like");
    // With "like", the text is wrapped in % on both sides, so "abc" matches anywhere in the field;
    // other operators compare the text as given.
    const QString value =
        da::WhereLiteral(like ? QString(QLatin1Char('%') + AFilterText + QLatin1Char('%')) : AFilterText);
    QStringList clauses;
    for (int i = 0; i < m_filterFields.Count(); ++i)
        clauses << m_filterFields.Strings(i) + QLatin1Char(' ') + m_filterOperator + QLatin1Char(' ') + value;
    return clauses.join(QStringLiteral(" or "));
}

bool TCustomData::FilterTooShort(const QString& AFilterText) const
{
    // The length is measured by rtl::GBKLength, and a minimum of 0 turns the check off.
    return m_filterMinLen > 0 && rtl::GBKLength(AFilterText) < m_filterMinLen;
}

void TCustomData::DoBeforeFilter()
{
    if (OnBeforeFilter)
        OnBeforeFilter(this);
}

void TCustomData::DoLocalFilter(const QString& AFilterText)
{
    // An empty text always clears the search, however short "FilterMinLen" wants a text.
    const bool clear = AFilterText.trimmed().isEmpty();
    // Too-short text is ignored without a change, so the current view stays as it is.
    if (!clear && FilterTooShort(AFilterText))
        return;
    DoBeforeFilter();
    TDADataTable* t = Table();
    t->SetFiltered(false);
    if (clear)
        return;
    QString expression = FilterClauses(AFilterText);
    // The fixed filter limits every clause, as on the server.
    const QString fix = GetFixFilterWhereText();
    if (!fix.isEmpty())
        expression = QLatin1Char('(') + expression + QStringLiteral(") and ") + fix;
    t->SetFilter(expression);
    t->SetFiltered(true);
}

void TCustomData::DoServerFilter(const QString& AFilterText)
{
    const bool clear = AFilterText.trimmed().isEmpty();
    if (!clear && FilterTooShort(AFilterText))
        return;
    DoBeforeFilter();
    TDADataTable* t = Table();
    // A table with parameters is filtered through its "FilterText" parameter and reloaded; the
    // server applies it, and the fixed filter is not added here.
    if (t->Params().Count() > 0) {
        SetParamValue(QStringLiteral("FilterText"), clear ? QString() : AFilterText);
        Refresh();
        return;
    }
    const QString fix = GetFixFilterWhereText();
    if (clear) {
        OpenByWhereText(fix); // only the fixed filter; no where clause without one
        return;
    }
    const QString chain = FilterClauses(AFilterText);
    // The fixed filter comes first and the or-chain is placed in brackets, so the fixed filter
    // limits every alternative.
    OpenByWhereText(fix.isEmpty() ? chain : fix + QStringLiteral(" and (") + chain + QLatin1Char(')'));
}
