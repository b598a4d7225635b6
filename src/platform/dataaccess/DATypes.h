#pragma once
// Basic types of the in-memory table: data types, states, options and the errors it raises.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <QFlags>
#include <QString>

#include <cstdint>
#include <functional>

namespace da {

using rtl::Variant;

// The data-access library's set of field types.
enum class TDADataType {
    datUnknown,
    datString,
    datWideString,
    datFixedChar,
    datMemo,
    datWideMemo,
    datInteger,
    datSmallInt,
    datShortInt,
    datByte,
    datWord,
    datCardinal,
    datLargeInt,
    datLargeUInt,
    datAutoInc,
    datLargeAutoInc,
    datBoolean,
    datFloat,
    datSingleFloat,
    datCurrency,
    datDecimal,
    datDateTime,
    datGuid,
    datBlob,
};

QString DataTypeName(TDADataType t); // "datString", ...
bool DataTypeFromName(const QString& name, TDADataType& out);
bool IsTextType(TDADataType t);    // string, wide string, fixed char, memo, wide memo, GUID
bool IsStringType(TDADataType t);  // string and wide string
bool IsIntegerType(TDADataType t); // every integer kind, auto-increments included
bool IsNumericType(TDADataType t); // integers, floats, currency and decimal
bool IsAutoIncType(TDADataType t);

enum class TDatasetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };
enum class TFieldKind { fkData, fkCalculated, fkLookup };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

enum class TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
enum class TFilterOption { foCaseInsensitive = 1 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)

// The remote-update option of a table bound to an adapter: each post is sent at once.
enum class TDARemoteUpdateOption { ruoOnPost = 1 };
Q_DECLARE_FLAGS(TDARemoteUpdateOptions, TDARemoteUpdateOption)

// A bookmark: the record's stable identity inside its table (0 = none).
struct TBookmark
{
    std::uint32_t id = 0;
    bool IsValid() const { return id != 0; }
    bool operator==(const TBookmark&) const = default;
};

class TDADataTable;
class TDADataAdapter;
class TDAField;
using TDataSetNotifyEvent = std::function<void(TDADataTable*)>;
using TFilterRecordEvent = std::function<void(TDADataTable*, bool& accept)>;

// Raises EDatabaseError with the message.
[[noreturn]] void DatabaseError(const QString& message);
[[noreturn]] void DatabaseErrorFmt(const char* format, const QString& arg);

} // namespace da

Q_DECLARE_OPERATORS_FOR_FLAGS(da::TLocateOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(da::TFilterOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(da::TDARemoteUpdateOptions)
