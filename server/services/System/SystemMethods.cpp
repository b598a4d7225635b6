/*
 * Implements the System service's extra remoting methods. For a key request, ResolveKeyColumn
 * turns the client's names into a physical table and column taken from the definitions; ReserveKey
 * then takes the next key from the counter inside a write-locked transaction. SelectOffice checks
 * the operator's office list before storing the office and its use in the session. Six more method
 * names are registered only to be refused, and GetServerTime answers the clock. Every refusal goes
 * through Refuse as an ESystemServiceError.
 */
#include "services/System/SystemMethods.h"

#include "core/LoginServices.h"
#include "core/procedures/NumberAllocator.h"
#include "core/procedures/WriteProcedure.h"

#include "platform/dataaccess/DATypes.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace ozyserver {

Q_LOGGING_CATEGORY(lcSystem, "ozy.server.system")

using namespace remoting;

namespace {

// The service name under which every method here is registered.
const QString SystemService = QStringLiteral("OzyService_System");

// Sys_Counter's name and period columns are this long.
constexpr int CounterTextLength = 40;

// Each refusal is thrown before anything is written.
[[noreturn]] void Refuse(const QString& message)
{
    throw ESystemServiceError(message);
}

// Case-insensitive, so a request for "DEMO_USAGEDICT" finds a table defined as "Demo_UsageDict".
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Definitions hold trusted names already; checked again because they go into SQL as they are.
bool IsIdentifier(const QString& name)
{
    // Allows a letter or underscore, then only letters, digits and underscores, so names with
    // dots, spaces, quotes or semicolons never reach the SQL.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

// A definition that matched the request, together with the service owning it, which CheckRead
// needs.
struct Candidate
{
    QString Service;
    const TableDefinition* Table = nullptr;
};

} // namespace

QString KeyColumn::CounterName() const
{
    return KeyCounterName(Table);
}

QString KeyColumn::CounterPeriod() const
{
    return KeyCounterPeriod(Column);
}

KeyColumn ResolveKeyColumn(const DataServices& data, const QString& tableName, const QString& fieldName,
                           const CallerInfo& caller)
{
    const auto services = data.Definitions();
    std::vector<Candidate> candidates;
    // A logical name first; only a table that takes changes has a column to number.
    for (const auto& s : services)
        for (const TableDefinition& t : s->Tables)
            if (SameName(t.Name, tableName) && !t.UpdateTable.isEmpty())
                candidates.push_back({s->Name, &t});
    // A name is tried as an update table only when no logical name matched; several definitions
    // over one table may then all become candidates, in service order.
    if (candidates.empty())
        for (const auto& s : services)
            for (const TableDefinition& t : s->Tables)
                if (!t.UpdateTable.isEmpty() && SameName(t.UpdateTable, tableName))
                    candidates.push_back({s->Name, &t});
    if (candidates.empty())
        Refuse(QStringLiteral("GetFieldMaxValue: 没有可以取键值的表 %1").arg(tableName));
    // Set when a matching column was found but the caller may not read through that definition.
    bool forbidden = false;
    for (const Candidate& c : candidates) {
        for (const FieldDefinition& f : c.Table->Fields) {
            // Skips columns that are not written to the table, columns filled from the session and
            // non-integer columns.
            if (f.UpdateColumn.isEmpty() || f.Session != SessionValue::None ||
                !da::IsIntegerType(f.Schema.DataType))
                continue;
            // The field may be named either by its logical name or by its column name.
            if (!SameName(f.Schema.Name, fieldName) && !SameName(f.UpdateColumn, fieldName))
                continue;
            if (!IsIdentifier(c.Table->UpdateTable) || !IsIdentifier(f.UpdateColumn))
                continue;
            try {
                data.CheckRead(c.Service, c.Table->Name, caller);
            } catch (const EDataServiceError&) {
                // Another definition over the same table may be readable; refused below if none is.
                forbidden = true;
                continue;
            }
            // The first readable match wins, in the order the candidates were found.
            return {c.Table->UpdateTable, f.UpdateColumn};
        }
    }
    // A match that was refused for reading is reported as a rights refusal; otherwise no integer
    // field matched at all.
    if (forbidden)
        Refuse(QStringLiteral("GetFieldMaxValue: 没有读取表 %1 的权限").arg(tableName));
    Refuse(QStringLiteral("GetFieldMaxValue: 表 %1 没有整数字段 %2").arg(tableName, fieldName));
}

qint64 ReserveKey(Database& db, const KeyColumn& column)
{
    // Checked before the transaction starts, so a name too long for Sys_Counter writes nothing.
    if (column.CounterName().size() > CounterTextLength || column.CounterPeriod().size() > CounterTextLength)
        Refuse(QStringLiteral("GetFieldMaxValue: 表名 %1 或字段名 %2 太长").arg(column.Table, column.Column));
    qint64 next = 0;
    db.InTransaction([&](QSqlDatabase& connection) {
        HoldWriteLock(connection);
        // A second caller waits on the counter's row and then counts on from this one, whether
        // or not its insert has come yet.
        next = TakeKey(connection, column.Table, column.Column);
    });
    // Worked: TakeKey returning 46 answers 45. A fresh counter on an empty table gives 1, which is
    // answered as 0 and then sent as Null.
    return next - 1;
}

const QStringList& RefusedSystemMethods()
{
    // These names are registered only to be refused; none of them reads its inputs.
    static const QStringList methods{QStringLiteral("IsFieldValueExists"), QStringLiteral("ResetPassword"),
                                     QStringLiteral("WriteLog"),           QStringLiteral("GetParam"),
                                     QStringLiteral("WriteParam"),         QStringLiteral("GetNextNumber")};
    return methods;
}

void RegisterSystemMethods(DataServices& data, Dispatcher& dispatcher)
{
    dispatcher.Register(
        SystemService, QStringLiteral("GetFieldMaxValue"),
        [&data](CallContext& ctx) {
            const QString table = ctx.ParamString(QStringLiteral("ATableName"));
            const QString field = ctx.ParamString(QStringLiteral("AFieldName"));
            // Read rights are checked against the session's caller, never against anything the
            // client sends.
            const CallerInfo caller = CallerInfo::FromSession(*ctx.Session());
            const KeyColumn column = ResolveKeyColumn(data, table, field, caller);
            const qint64 answer = ReserveKey(data.GetDatabase(), column);
            ctx.SetResult(answer > 0 ? rtl::Variant(answer) : rtl::Null(), rtVariant);
        },
        MethodOptions{true,
                      {InputDef{QStringLiteral("ATableName"), rtString, {}},
                       InputDef{QStringLiteral("AFieldName"), rtString, {}}}});

    dispatcher.Register(
        SystemService, QStringLiteral("SelectOffice"),
        [&data](CallContext& ctx) {
            const SessionPtr session = ctx.Session();
            // The operator comes from the session, so a client can only choose among its own
            // offices.
            const QString opId = session->Value(SessionKey::OpID).toString();
            const QString officeId = ctx.ParamString(QStringLiteral("OfficeID"));
            // The client's name and use of the office are not trusted: the use comes from here.
            QSqlQuery q = data.GetDatabase().Exec(
                QStringLiteral(
                    "SELECT OfficeID, OfficeUse FROM Sys_MyOffice WHERE OpID = ? AND OfficeID = ?"),
                {opId, officeId});
            if (!q.next()) {
                qCInfo(lcSystem).noquote() << "office" << officeId << "refused for" << opId;
                Refuse(QStringLiteral("科室 %1 不是操作员 %2 可选的科室").arg(officeId, opId));
            }
            // OfficeName and OfficeUse are declared as inputs, but only the table row's values
            // reach the session.
            session->SetValue(SessionKey::OfficeID, q.value(0).toString());
            session->SetValue(SessionKey::OfficeUse, q.value(1).toString());
            qCInfo(lcSystem).noquote() << opId << "works in office" << officeId;
        },
        MethodOptions{true,
                      {InputDef{QStringLiteral("OfficeID"), rtString, {}},
                       InputDef{QStringLiteral("OfficeName"), rtString, {}},
                       InputDef{QStringLiteral("OfficeUse"), rtString, {}}}});

    // No inputs are declared: whatever a call carries, it gets the same answer.
    for (const QString& method : RefusedSystemMethods())
        dispatcher.Register(SystemService, method, [method](CallContext&) {
            // method is captured by value because the loop's reference would not outlive the loop.
            Refuse(QStringLiteral("服务器不提供 %1 方法").arg(method));
        });
}

void GetServerTime(ProcedureCall& call)
{
    call.SetOutput(QStringLiteral("ServerTime"), QDateTime::currentDateTime());
}

} // namespace ozyserver
