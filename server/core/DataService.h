#pragma once
// The data services: for each service the definitions declare (OzyService_System ...) its
// schema, the rows of its logical tables (selects built from the definitions, or C++ table
// handlers), the changes clients send, and the registered procedures clients run by name
// through "ExecuteCommandEx". Every method needs a logged-in session, and each checks the
// rights the definitions declare (read, insert/update/delete, execute; closed to all but
// administrators where nothing is declared) here and nowhere else: GetData for every table
// asked and every table a where clause's sub-select names, UpdateData per change kind, the
// schema methods, ExecuteCommand(Ex).

#include "core/DataDefinitions.h"
#include "core/Database.h"
#include "core/ServerErrors.h"

#include "platform/dataaccess/remote/DAWire.h"
#include "platform/remoting/Dispatcher.h"

#include <QHash>
#include <QReadWriteLock>

#include <functional>
#include <memory>
#include <mutex>

namespace ozyserver {

// A refusal of a data-service call (rights, bad names, bad values); nothing was written.
RTL_DECLARE_EXCEPTION(EDataServiceError, RtlException)

// What the server knows of the caller, from the session the login left.
struct CallerInfo
{
    QString OpID;
    QString OfficeID;
    bool IsAdmin = false;
    QStringList Accesses;
    // Names the calling session without revealing its id (SessionKeyOf); empty for calls made
    // in process without a session.
    QString SessionKey;

    static CallerInfo FromSession(const remoting::Session& session);
    // The access-code rule the client's user shares (rtl::HaveAccessCode).
    bool HaveAccess(const QString& code) const;
};

// A non-secret name of a session, for rows that belong to it (a lock): hex of a hash of its id.
QString SessionKeyOf(const QByteArray& sessionId);

// A handler table's call: every parameter of the definition converted to its type (its
// default when the client sent none); one cell per field, in field order, into Rows.
struct HandlerTableCall
{
    const TableDefinition& Table;
    const da::TDAParams& Params;
    int MaxRecords = -1;
    CallerInfo Caller;
    Database& Db;
    da::TDARowStreamWriter& Rows;

    rtl::Variant Param(const QString& name) const
    {
        const da::TDAParam* p = Params.FindParam(name);
        return p ? p->Value : rtl::Null();
    }
};
using TableHandler = std::function<void(HandlerTableCall&)>;

// A procedure's call, inside its own transaction. Inputs are the command's in and in-out
// parameters converted to their declared types (Null when not sent); parameters the
// definition takes from the session hold the session's value.
struct ProcedureCall
{
    const CommandDefinition& Command;
    QSqlDatabase& Connection;
    CallerInfo Caller;
    QHash<QString, rtl::Variant> Inputs;  // by lower-case name
    QHash<QString, rtl::Variant> Outputs; // by lower-case name
    int RowsAffected = 0;

    rtl::Variant Input(const QString& name) const { return Inputs.value(name.toLower(), rtl::Null()); }
    void SetOutput(const QString& name, const rtl::Variant& v) { Outputs.insert(name.toLower(), v); }
};
// Raises with the message the client shows (an EDataServiceError or any rtl::Exception).
using ProcedureHandler = std::function<void(ProcedureCall&)>;

// A table rule (core/TableRules.h): run per change of a table naming it.
class TableRuleChange;
using TableRule = std::function<void(TableRuleChange&)>;

class DataServices
{
public:
    explicit DataServices(Database& db);

    // The services' definitions; a service defined again replaces the former one.
    void AddService(const ServiceDefinition& service);
    void AddDefinitions(const DataDefinitions& definitions);
    // The C++ behind handler tables (by the definition's handler name) and behind commands
    // (by command name, any service). A command with no procedure is refused when run.
    void RegisterTableHandler(const QString& name, TableHandler handler);
    void RegisterProcedure(const QString& commandName, ProcedureHandler handler);
    // The C++ behind a table's `rule =` (core/TableRules.h), by the rule's name.
    void RegisterTableRule(const QString& name, TableRule rule);
    // Raises EDataDefinitionError "<file> 第 N 行: ..." for a table whose rule no service
    // registered; the server calls it once every service has registered its C++.
    void CheckTableRules() const;

    da::TDASchema Schema(const QString& service) const;
    // What the caller may see: the tables it may read and the commands it may run.
    da::TDASchema Schema(const QString& service, const CallerInfo& caller) const;
    // The same for each named service the server has, in the order asked; unknown names are
    // left out.
    std::vector<da::TDAServiceSchema> Schemas(const QStringList& services, const CallerInfo& caller) const;
    // Raise EDataServiceError naming the table or command and the right the caller lacks.
    void CheckRead(const QString& service, const QString& table, const CallerInfo& caller) const;
    void CheckExecute(const QString& service, const QString& command, const CallerInfo& caller) const;
    QStringList ServiceNames() const;
    // Every service's definitions as served now (a snapshot; later AddService calls do not
    // change it).
    std::vector<std::shared_ptr<const ServiceDefinition>> Definitions() const;
    // The database the services read and write, for methods of a service's own.
    Database& GetDatabase() { return m_db; }

    // The nodes the where trees and texts of one GetData may hold together
    // (da::WhereNodeBudget of the request's decoded-size budget).
    void SetWhereNodeBudget(int nodes) { m_whereNodeBudget = nodes; }

    // Registers the data-service methods of every service with the dispatcher.
    void RegisterMethods(remoting::Dispatcher& dispatcher);

    // The methods themselves (the dispatcher's handlers call these).
    QByteArray GetData(const QString& service, const QStringList& tableNames, const QByteArray& requests,
                       const CallerInfo& caller);
    QByteArray UpdateData(const QString& service, const QByteArray& delta, const CallerInfo& caller);
    int ExecuteCommand(const QString& service, const QString& name, const da::TDADataParameterArray& inputs,
                       da::TDADataParameterArray& outputs, const CallerInfo& caller);

private:
    using ServicePtr = std::shared_ptr<const ServiceDefinition>;
    ServicePtr Find(const QString& service) const;
    // Appends the table's row stream to out.
    // A where text is parsed here and takes its nodes from whereNodes, the request's nodes left.
    void TableRows(const ServiceDefinition& s, const da::TDATableRequest& request, const CallerInfo& caller,
                   QByteArray& out, int& whereNodes);
    // Writes the change's row into the table's change log (LogDeltaChange); `applied` is the
    // change's result, with what the server wrote.
    void LogChange(QSqlDatabase& db, const TableDefinition& table, const da::TDADelta& delta,
                   const da::TDADeltaChange& change, const CallerInfo& caller,
                   const da::TDAChangeResult& applied);
    // Applies one change after the table's rule, when it has one; `written` tells whether a
    // row was written (an update that changes no writable column writes none).
    da::TDAChangeResult ApplyChange(QSqlDatabase& db, const TableDefinition& table, const da::TDADelta& delta,
                                    const da::TDADeltaChange& change, const CallerInfo& caller,
                                    const TableRule* rule, bool& written);

    Database& m_db;
    mutable QReadWriteLock m_lock;
    QHash<QString, ServicePtr> m_services; // by lower-case name
    QHash<QString, TableHandler> m_tableHandlers;
    QHash<QString, ProcedureHandler> m_procedures;
    QHash<QString, TableRule> m_tableRules; // by lower-case name
    int m_whereNodeBudget = da::WhereNodeBudget(qint64(64) << 20);
    // UpdateData's writers on SQLite take their turn here before SQLite's write lock.
    std::mutex m_sqliteWriters;
};

} // namespace ozyserver
