#pragma once
// The members of the platform's non-visual classes, bound to the C++ types behind them:
//
//   TComponent                      any QObject (Name = objectName, Owner = parent, Tag a
//                                   dynamic property, Components = children)
//   TList                           scripting::TScriptList
//   TCriticalSection                QRecursiveMutex
//   TIniFile, TCustomIniFile        rtl::TIniFile
//   TStream                         QIODevice
//   TMemoryStream, TFileStream      QBuffer, QFile
//   TStringStream                   scripting::TScriptStringStream (a QBuffer)
//   TDataSet, TDADataTable,         da::TDADataTable: one C++ table; a table is a TDADataTable
//   TDAMemDataTable                 to scripts, and a TDataSet where a dataset is asked for
//   TField, TDAField                da::TDAField
//   TDataSource, TDADataSource      da::TDADataSource
//   TDAParam                        da::TDAParam
//
// The conversions between the C++ enumerations and the ordinals of the script enumerations
// are written here once; every binding unit converts through them.

#include "platform/dataaccess/DATypes.h"
#include "platform/dataaccess/DAWhere.h"
#include "platform/pascal/Value.h"
#include "platform/remoting/Types.h"

#include <optional>

namespace pascal {
class Registry;
}

namespace da {
class TDADataTable;
class TDAField;
} // namespace da

namespace scripting {

// Idempotent: a second call on the same registry does nothing. Needs the platform classes
// (RegisterPlatformClasses calls it at its end).
void RegisterPlatformMembers(pascal::Registry& reg);

// TDADataType: the script enumeration keeps the data-access library's order, the C++ one its
// own. Types without a C++ counterpart (datXml, datFixedWideChar, datCursor) give nullopt.
int ScriptOrdinalOfDataType(da::TDADataType type);
std::optional<da::TDADataType> DataTypeOfScriptOrdinal(int ordinal);

// TRODataType and TRODLParamFlag ordinals are the wire codes; out of range gives nullopt.
int ScriptOrdinalOfRODataType(remoting::TRODataType type);
std::optional<remoting::TRODataType> RODataTypeOfScriptOrdinal(int ordinal);
int ScriptOrdinalOfParamFlag(remoting::TRODLParamFlag flag);
std::optional<remoting::TRODLParamFlag> ParamFlagOfScriptOrdinal(int ordinal);

int ScriptOrdinalOfBinaryOperator(da::TDABinaryOperator op);
std::optional<da::TDABinaryOperator> BinaryOperatorOfScriptOrdinal(int ordinal);

// TDataSetState: the class library's order (dsSetKey and the later states have no C++ state).
int ScriptOrdinalOfDatasetState(da::TDatasetState state);

// A TLocateOptions set value and the table's flags.
da::TLocateOptions LocateOptionsOfScriptSet(const pascal::Value& set);
pascal::Value ScriptSetOfLocateOptions(da::TLocateOptions options);

// A field handle for scripts as a TDAField (or as a TField when asField). Fields handed out
// this way are checked on every use: a field its table dropped raises instead of crashing.
// Binding units hand every field out through it.
pascal::Value WrapField(pascal::Registry& reg, da::TDAField* field, bool asField = false);
// The table as a TDataSet (what TDataSource.DataSet and dataset parameters hand out).
pascal::Value WrapDataSet(pascal::Registry& reg, da::TDADataTable* table);

// Bookmarks are checked handles: a freed bookmark, one of another table or a made-up
// pointer raises EDatabaseError instead of moving to some record.
pascal::Value BookmarkHandle(da::TDADataTable* table, da::TBookmark bookmark);
da::TBookmark ResolveBookmark(const da::TDADataTable* table, const pascal::Value& handle);
void FreeBookmarkHandle(const da::TDADataTable* table, const pascal::Value& handle);

} // namespace scripting
