/*
 * Free routines over in-memory tables and data objects: precondition-checked record walks, setting
 * one field in every visible record, writing and reading the XML record text, copying field
 * definitions and records, and collecting or summing the records whose compare field matches a
 * value. The record walks all go through EnumDataTable, and every match test goes through Matches,
 * so Null or Empty never matches. The XML writers all funnel into DataTable_SaveToStream, which
 * deals with a pending edit before anything is written. Copies between data objects post each
 * inserted record on its own through the destination data object, while the source table's cursor
 * is held by a TDataTableCursorKeeper.
 */
#include "framework/App_DAModel/DataTableUtils.h"

#include "framework/App_DAModel/CustomData.h"

#include "platform/dataaccess/DARecordXml.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

using da::TDADataTable;
using da::TDAField;

namespace {

// Raises EAssertionFailed carrying the given text when a precondition is false; only EnumDataTable
// uses it.
void Require(bool ok, const char* what)
{
    if (!ok)
        throw rtl::EAssertionFailed(QString::fromLatin1(what));
}

// Only the edit and insert states count as editing; every other dataset state answers false.
bool IsEditing(const TDADataTable* t)
{
    return t->State() == da::TDatasetState::dsEdit || t->State() == da::TDatasetState::dsInsert;
}

// Empty or Null on either side never matches, so a Null field compared with Null gives false. A
// comparison that throws, such as text against a number, counts as unequal, so one odd record does
// not abort the whole walk.
bool Matches(const TDAField* f, const rtl::Variant& value)
{
    const rtl::Variant v = f->Value();
    if (rtl::VarIsEmptyOrNull(v) || rtl::VarIsEmptyOrNull(value))
        return false;
    try {
        return rtl::VarCompareValue(v, value) == rtl::VarCompareResult::Equal;
    } catch (const rtl::Exception&) {
        return false; // values that cannot be compared are not equal
    }
}

} // namespace

// Checks the table, the procedure and that the table is open, in that order, before any record is
// visited; then it calls the procedure once per record through da::WalkRecords, passing the same
// AParam each time.
void EnumDataTable(TDADataTable* ADataTable, const TDataTableEnumProc& AEnumProc, const rtl::Variant& AParam)
{
    Require(ADataTable != nullptr, "EnumDataTable: no table");
    Require(bool(AEnumProc), "EnumDataTable: no procedure");
    Require(ADataTable->Active(), "EnumDataTable: the table is closed");
    da::WalkRecords(ADataTable, [&](TDADataTable* table) { AEnumProc(table, AParam); });
}

void EnumDataTableField(TDADataTable* ADataTable, const TTableFieldEnumProc& AEnumProc,
                        const rtl::Variant& AParam)
{
    // The field pointers are gathered first, so the procedure runs over the fields present on
    // entry and the count is not read again between calls.
    std::vector<TDAField*> fields;
    for (int i = 0; i < ADataTable->FieldCount(); ++i)
        fields.push_back(ADataTable->Fields(i));
    for (TDAField* f : fields)
        AEnumProc(f, AParam);
}

void DataTable_UpdateFieldValue(TDADataTable* ADataTable, const QString& AField, const rtl::Variant& AValue)
{
    TDAField* field = ADataTable->FieldByName(AField);
    TDataTableCursorKeeper keep(ADataTable);
    // The table leaves any edit state before the bookmarks are gathered, so the first Edit below
    // starts from browse state.
    ADataTable->CheckBrowseMode();
    // Visit records by bookmark: a post may move a record in the sort order or out of the filter.
    std::vector<da::TBookmark> records;
    // Every record in the view is bookmarked up front. Position numbers would shift as each post
    // reorders the records or filters them out.
    for (int p = 0; p < ADataTable->ViewCount(); ++p)
        records.push_back(ADataTable->ViewBookmark(p));
    for (const da::TBookmark& b : records) {
        // A bookmark that no longer resolves, for example because its record left the table, is
        // skipped rather than raising.
        if (!ADataTable->BookmarkValid(b))
            continue;
        ADataTable->GotoBookmark(b);
        // Each record is edited and posted on its own, so a failing post raises with the earlier
        // records already changed. The cursor keeper still puts the cursor back.
        ADataTable->Edit();
        field->SetValue(AValue);
        ADataTable->Post();
    }
}

void DataTable_IntoEditState(TDADataTable* ADataTable)
{
    // Already editing: the pending changes are left alone and no new record is started.
    if (IsEditing(ADataTable))
        return;
    // At Eof a new record is appended instead of editing the record before it.
    if (ADataTable->Eof())
        ADataTable->Append();
    else
        ADataTable->Edit();
}

void DataTable_SaveToStream(TDADataTable* ADataTable, QIODevice* AStream, int AMaxRecords,
                            TXmlPendingEdit APending)
{
    if (IsEditing(ADataTable)) {
        // Only the combination of xpePostLocalOnly with a table that sends each post to the server
        // refuses. DatabaseErrorFmt raises, so nothing is posted or written.
        if (APending == TXmlPendingEdit::xpePostLocalOnly &&
            ADataTable->RemoteUpdateOptions().testFlag(da::TDARemoteUpdateOption::ruoOnPost))
            da::DatabaseErrorFmt("Table '%1' has a pending edit that posting would send to the server; "
                                 "post or cancel it before writing its records",
                                 ADataTable->LogicalName());
        // The post happens before the cursor keeper is made, so the posted values are part of the
        // written records.
        ADataTable->Post();
    }
    TDataTableCursorKeeper keep(ADataTable);
    // A negative AMaxRecords writes the whole table from record 0; otherwise writing starts at the
    // current record, clamped at 0. Example: AMaxRecords 10 at position 25 writes at most 10
    // records starting at 25, and a position of -1 starts at 0.
    const int from = AMaxRecords < 0 ? 0 : std::max(0, ADataTable->CurrentPosition());
    const QByteArray xml = da::WriteRecordXml(*ADataTable, from, AMaxRecords);
    // A short write raises EWriteError with the device's error text.
    if (AStream->write(xml) != xml.size())
        throw rtl::EWriteError(QStringLiteral("Stream write error: %1").arg(AStream->errorString()));
}

QString DataTable_GetXmlText(TDADataTable* ADataTable, TXmlPendingEdit APending)
{
    // The whole table (-1) is written to memory and decoded as UTF-8. Everything before the first
    // "<XMLData>", such as an XML declaration, is cut off; without that tag the full text is
    // returned.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    DataTable_SaveToStream(ADataTable, &buffer, -1, APending);
    const QString text = QString::fromUtf8(buffer.data());
    const qsizetype at = text.indexOf(QLatin1String("<XMLData>"));
    return at < 0 ? text : text.mid(at);
}

void DataTable_SaveToXmlFile(TDADataTable* ADataTable, const QString& AFileName, TXmlPendingEdit APending)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. An exception
    // from the save below leaves an existing file as it was.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw rtl::EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
    DataTable_SaveToStream(ADataTable, &file, -1, APending);
    // A failed commit raises the same EFCreateError as a failed open.
    if (!file.commit())
        throw rtl::EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
}

void DataTable_LoadFromXmlFile(TDADataTable* ADataTable, const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    // The file is read completely before the table is opened, so an unreadable file leaves a
    // closed table closed.
    const QByteArray data = file.readAll();
    if (!ADataTable->Active())
        ADataTable->Open();
    da::ReadRecordXml(*ADataTable, data);
}

void DataTable_CopyFieldsDefinition(TDADataTable* ASource, TDADataTable* ADest, bool AIgnoreAutoInc)
{
    // The destination is closed and its fields cleared before the source fields are added again;
    // it stays closed afterwards.
    ADest->Close();
    ADest->CustomAttributes() = ASource->CustomAttributes();
    ADest->ClearFields();
    for (int i = 0; i < ASource->FieldCount(); ++i) {
        const TDAField* s = ASource->Fields(i);
        // A field named RecID, in any letter case, is never copied.
        if (s->Name().compare(QLatin1String("RecID"), Qt::CaseInsensitive) == 0)
            continue;
        da::TDADataType type = s->DataType();
        // With AIgnoreAutoInc, an AutoInc field is recreated as a plain Integer field with the
        // same name and size.
        if (AIgnoreAutoInc && type == da::TDADataType::datAutoInc)
            type = da::TDADataType::datInteger;
        TDAField* d = ADest->AddField(s->Name(), type, s->Size(), s->FieldKind());
        d->SetRequired(s->Required());
        d->SetReadOnly(s->ReadOnly());
        d->SetInPrimaryKey(s->InPrimaryKey());
        d->SetDefaultValue(s->DefaultValue());
        d->SetDisplayLabel(s->DisplayLabel());
        d->SetAlignment(s->Alignment());
        d->SetDecimalPrecision(s->DecimalPrecision());
        d->SetDecimalScale(s->DecimalScale());
        d->SetVisible(s->Visible());
        d->SetLogChanges(s->LogChanges());
        d->CustomAttributes() = s->CustomAttributes();
        d->SetKeyFields(s->KeyFields());
        d->SetLookupSource(s->LookupSource());
        d->SetLookupKeyFields(s->LookupKeyFields());
        d->SetLookupResultField(s->LookupResultField());
        d->SetLookupCache(s->LookupCache());
    }
}

void DataTable_CopyRecord(TDADataTable* ASource, TDADataTable* ADest)
{
    // The destination must already be in edit or insert state; otherwise DatabaseError raises
    // before any field is touched.
    if (!IsEditing(ADest))
        da::DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    for (int i = 0; i < ADest->FieldCount(); ++i) {
        TDAField* d = ADest->Fields(i);
        // Calculated and lookup fields (any kind other than fkData), auto-increment types and
        // RecID are skipped in the destination.
        if (d->FieldKind() != da::TFieldKind::fkData || da::IsAutoIncType(d->DataType()) ||
            d->Name().compare(QLatin1String("RecID"), Qt::CaseInsensitive) == 0)
            continue;
        // Matching is by name; a destination field with no counterpart in the source keeps its
        // current value.
        if (const TDAField* s = ASource->FindField(d->Name()))
            d->SetValue(s->Value());
    }
}

void DataTable_GetSelectedList(TDADataTable* ADataTable, rtl::TStrings* AResultList,
                               const QString& AResultField, const QString& ACompareField,
                               const rtl::Variant& ACompareValue)
{
    TSelectTableRecord rec{AResultList, AResultField, ACompareField, ACompareValue};
    // Both fields are looked up once, before the walk; only their values change from record to
    // record.
    const TDAField* compare = ADataTable->FieldByName(ACompareField);
    const TDAField* result = ADataTable->FieldByName(AResultField);
    EnumDataTable(
        ADataTable,
        [&](TDADataTable*, const rtl::Variant&) {
            // Every matching record adds its result as text, so duplicates are kept in record
            // order.
            if (Matches(compare, rec.CompareValue))
                rec.ResultList->Add(result->AsString());
        },
        rtl::Variant());
}

QString DataTable_GetSelectedCommaText(TDADataTable* ADataTable, const QString& AResultField,
                                       const QString& ACompareField, const rtl::Variant& ACompareValue)
{
    rtl::TStringList list;
    DataTable_GetSelectedList(ADataTable, &list, AResultField, ACompareField, ACompareValue);
    return list.CommaText();
}

double DataTable_GetSelectedSum(TDADataTable* ADataTable, const QString& ASumField,
                                const QString& ACompareField, const rtl::Variant& ACompareValue)
{
    // Decimal, currency and integer amounts go into the exact decimal Sum; only floats that cannot
    // be written as a plain decimal go into Inexact.
    TSumTableRecord rec{rtl::Decimal(), 0.0, ASumField, ACompareField, ACompareValue};
    const TDAField* compare = ADataTable->FieldByName(ACompareField);
    const TDAField* sum = ADataTable->FieldByName(ASumField);
    EnumDataTable(
        ADataTable,
        [&](TDADataTable*, const rtl::Variant&) {
            if (!Matches(compare, rec.CompareValue) || sum->IsNull())
                return;
            switch (sum->DataType()) {
            case da::TDADataType::datCurrency:
                rec.Sum = rec.Sum + rtl::Decimal(sum->AsCurrency());
                break;
            case da::TDADataType::datDecimal:
                rec.Sum = rec.Sum + sum->AsDecimal();
                break;
            case da::TDADataType::datFloat:
            case da::TDADataType::datSingleFloat: {
                // An amount kept as a float counts as the decimal number it shows (15 digits).
                const QString shown = QString::number(sum->AsFloat(), 'g', 15);
                rtl::Decimal d;
                if (!shown.contains(QLatin1Char('e')) && rtl::Decimal::TryParse(shown, d))
                    rec.Sum = rec.Sum + d;
                else
                    rec.Inexact += sum->AsFloat();
                break;
            }
            default:
                // Every other data type is read through AsLargeInt.
                rec.Sum = rec.Sum + rtl::Decimal(sum->AsLargeInt());
                break;
            }
        },
        rtl::Variant());
    // The exact decimal part is converted to double only once, at the end, and the float remainder
    // is added to it.
    return rec.Sum.ToDouble() + rec.Inexact;
}

rtl::Currency DataTable_GetSelectedCurrencySum(TDADataTable* ADataTable, const QString& ASumField,
                                               const QString& ACompareField,
                                               const rtl::Variant& ACompareValue)
{
    rtl::Currency total;
    const TDAField* compare = ADataTable->FieldByName(ACompareField);
    const TDAField* sum = ADataTable->FieldByName(ASumField);
    EnumDataTable(
        ADataTable,
        [&](TDADataTable*, const rtl::Variant&) {
            // Null amounts and non-matching records add nothing; an empty table returns a zero
            // Currency.
            if (!Matches(compare, ACompareValue) || sum->IsNull())
                return;
            switch (sum->DataType()) {
            case da::TDADataType::datCurrency:
                total += sum->AsCurrency();
                break;
            case da::TDADataType::datDecimal:
                total += sum->AsDecimal().ToCurrency();
                break;
            case da::TDADataType::datFloat:
            case da::TDADataType::datSingleFloat:
                total += rtl::Currency::FromDouble(sum->AsFloat());
                break;
            default:
                // Every other data type is read through AsLargeInt and taken as a whole currency
                // amount.
                total += rtl::Currency(std::int64_t(sum->AsLargeInt()));
                break;
            }
        },
        rtl::Variant());
    return total;
}

// Data objects ---------------------------------------------------------------------------

void DataTable_CopyRecord(TDADataTable* ASource, TCustomData* ADest)
{
    // The data object's table must be in edit or insert state, as for the table version.
    DataTable_CopyRecord(ASource, ADest->Table());
}

namespace {

// Copies the source records the filter accepts (all when it is empty) into the destination.
void CopyRecords(TCustomData* ASource, TCustomData* ADest, const std::function<bool(TDADataTable*)>& AAccept)
{
    TDADataTable* src = ASource->Table();
    TDADataTable* dst = ADest->Table();
    // Controls are disabled for the whole copy and enabled again on both the normal exit and the
    // rethrow path.
    dst->DisableControls();
    try {
        TDataTableCursorKeeper keep(src);
        // The source data object's Save runs before the walk starts, with the source cursor keeper
        // already made.
        ASource->Save();
        for (src->First(); !src->Eof(); src->Next()) {
            // A null filter accepts every record.
            if (AAccept && !AAccept(src))
                continue;
            // Each accepted record is inserted and saved through the destination data object one
            // at a time. A failing save rethrows with the earlier records already in the
            // destination.
            ADest->Insert();
            DataTable_CopyRecord(src, dst);
            ADest->Save();
        }
    } catch (...) {
        dst->EnableControls();
        throw;
    }
    dst->EnableControls();
}

} // namespace

void DataTable_CopyAllData(TCustomData* ASource, TCustomData* ADest)
{
    CopyRecords(ASource, ADest, nullptr);
}

void DataTable_CopySelectedData(TCustomData* ASource, TCustomData* ADest, const QString& AMultiSelectField)
{
    TDAField* flag = ASource->Table()->FieldByName(AMultiSelectField);
    // The flag field is looked up once; a record is copied when its flag reads true.
    CopyRecords(ASource, ADest, [flag](TDADataTable*) { return flag->AsBoolean(); });
    ADest->Cancel();
}

void DataTable_CopySelectedData(TCustomData* ASource, TCustomData* ADest,
                                const std::function<bool(TDADataTable*)>& AFilter)
{
    CopyRecords(ASource, ADest, AFilter);
    ADest->Cancel();
}
