#pragma once
// The methods of OzyService_System beside its data-service methods and ChangePassword:
// - GetFieldMaxValue(ATableName, AFieldName) -> Result: reserves a new integer key for a row the
//   client is about to insert and answers the key before it (Null for none). Only a declared
//   logical table (taken to its update table) or the update table of one, and one of its
//   integer columns, are accepted: the SQL is built from the definitions, never from the names
//   the client sent.
// - SelectOffice(OfficeID, OfficeName, OfficeUse): makes another office of the session's
//   operator the session's office. Only an office "Sys_MyOffice" lists for that operator is
//   accepted; its use comes from the server's tables, whatever the client sent.
// - IsFieldValueExists, ResetPassword, WriteLog, GetParam, WriteParam, GetNextNumber: refused.
// Each needs a logged-in session; a refusal is an ESystemServiceError naming what was refused
// and writes nothing.

#include "core/DataService.h"

#include "platform/remoting/Dispatcher.h"

#include <QString>
#include <QStringList>

namespace ozyserver {

RTL_DECLARE_EXCEPTION(ESystemServiceError, RtlException)

// The physical column behind a GetFieldMaxValue request.
struct KeyColumn
{
    QString Table;  // the update table, as its definition spells it
    QString Column; // the integer column in it
    // The allocator's counter for the column, one per physical table and column whatever the
    // spelling of the request ("Key:demo_usagedict", period "usageid").
    QString CounterName() const;
    QString CounterPeriod() const;
};

// Resolves the request's names against the definitions of every data service: a logical table
// with an update table, else an update table some definition declares; then a field of it (by
// field or column name) of an integer type that is written to that table. The caller must be
// allowed to read the table. Raises ESystemServiceError naming the table or the field otherwise.
KeyColumn ResolveKeyColumn(const DataServices& data, const QString& tableName, const QString& fieldName,
                           const CallerInfo& caller);

// In one transaction: the next key is the larger of the column's counter and the column's
// greatest value, plus 1; the counter keeps it and the answer is that key minus 1. Two callers
// never get the same answer, even when their inserts have not been committed yet.
qint64 ReserveKey(Database& db, const KeyColumn& column);

// The methods the client does not use and the server refuses.
const QStringList& RefusedSystemMethods();

void RegisterSystemMethods(DataServices& data, remoting::Dispatcher& dispatcher);

// "Pro_SYS_GetServerTime": the server's clock in "ServerTime", whatever the client sent.
void GetServerTime(ProcedureCall& call);

} // namespace ozyserver
