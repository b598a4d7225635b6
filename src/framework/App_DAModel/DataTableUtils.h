#pragma once
// Free routines over in-memory tables and data objects: walking records and fields,
// copying definitions, records and whole tables, collecting and summing the records that
// match a value, putting a table into edit state, setting a field in every record and the
// XML record text (docs/record-xml.md).

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableWalk.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

#include <functional>

class QIODevice;
class TCustomData;

using TDataTableEnumProc = std::function<void(da::TDADataTable*, const rtl::Variant&)>;
using TTableFieldEnumProc = std::function<void(da::TDAField*, const rtl::Variant&)>;

struct TSelectTableRecord
{
    rtl::TStrings* ResultList = nullptr;
    QString ResultField;
    QString CompareField;
    rtl::Variant CompareValue;
};

// The running sum is exact (money is summed in decimal, not in binary floating point).
struct TSumTableRecord
{
    rtl::Decimal Sum;
    double Inexact = 0.0; // floats too large for a decimal
    QString SumField;
    QString CompareField;
    rtl::Variant CompareValue;
};

// What building the XML text does with a record that is being edited or inserted.
enum class TXmlPendingEdit {
    // Post it unless the table sends each post to the server at once; in that case
    // refuse with EDatabaseError, so the server is never written to by surprise.
    xpePostLocalOnly,
    // Post it even when that sends it to the server: the caller asks for it.
    xpePost,
};

// Disables the table's controls and returns to the current record when it goes out of
// scope (also on failure); the controls are enabled again.
using TDataTableCursorKeeper = da::TDACursorKeeper;

void EnumDataTable(da::TDADataTable* ADataTable, const TDataTableEnumProc& AEnumProc,
                   const rtl::Variant& AParam);
void EnumDataTableField(da::TDADataTable* ADataTable, const TTableFieldEnumProc& AEnumProc,
                        const rtl::Variant& AParam);
void DataTable_UpdateFieldValue(da::TDADataTable* ADataTable, const QString& AField,
                                const rtl::Variant& AValue);
void DataTable_IntoEditState(da::TDADataTable* ADataTable);

// Each caller says what becomes of a pending edit or insert (APending).
void DataTable_SaveToStream(da::TDADataTable* ADataTable, QIODevice* AStream, int AMaxRecords,
                            TXmlPendingEdit APending);
QString DataTable_GetXmlText(da::TDADataTable* ADataTable, TXmlPendingEdit APending);
void DataTable_SaveToXmlFile(da::TDADataTable* ADataTable, const QString& AFileName,
                             TXmlPendingEdit APending);
void DataTable_LoadFromXmlFile(da::TDADataTable* ADataTable, const QString& AFileName);

void DataTable_CopyFieldsDefinition(da::TDADataTable* ASource, da::TDADataTable* ADest, bool AIgnoreAutoInc);
void DataTable_CopyRecord(da::TDADataTable* ASource, da::TDADataTable* ADest);

void DataTable_GetSelectedList(da::TDADataTable* ADataTable, rtl::TStrings* AResultList,
                               const QString& AResultField, const QString& ACompareField,
                               const rtl::Variant& ACompareValue);
QString DataTable_GetSelectedCommaText(da::TDADataTable* ADataTable, const QString& AResultField,
                                       const QString& ACompareField, const rtl::Variant& ACompareValue);
double DataTable_GetSelectedSum(da::TDADataTable* ADataTable, const QString& ASumField,
                                const QString& ACompareField, const rtl::Variant& ACompareValue);
// The same sum for money: each matching amount is taken as currency (a float rounded half to
// even at the fourth decimal, as Currency::FromDouble) and added exactly; Null counts nothing.
rtl::Currency DataTable_GetSelectedCurrencySum(da::TDADataTable* ADataTable, const QString& ASumField,
                                               const QString& ACompareField,
                                               const rtl::Variant& ACompareValue);

// Data objects ---------------------------------------------------------------------------

// The destination fields are addressed by name in the data object's table.
void DataTable_CopyRecord(da::TDADataTable* ASource, TCustomData* ADest);
void DataTable_CopyAllData(TCustomData* ASource, TCustomData* ADest);
void DataTable_CopySelectedData(TCustomData* ASource, TCustomData* ADest, const QString& AMultiSelectField);
void DataTable_CopySelectedData(TCustomData* ASource, TCustomData* ADest,
                                const std::function<bool(da::TDADataTable*)>& AFilter);
