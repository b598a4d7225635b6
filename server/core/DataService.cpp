/*
 * Keeps the registry of service definitions, table handlers, procedures and table rules, each in a
 * hash keyed by lower-case name under one read-write lock, and binds every service's remote
 * methods to a dispatcher. Definitions and C++ are registered first; CheckTableRules then confirms
 * that each rule a table names exists; and RegisterMethods binds only the services known when it
 * runs. Each bound handler builds the caller from the call's session and delegates to GetData,
 * UpdateData, ExecuteCommand or the schema methods. The SQL and change-notification methods are
 * bound only to refuse.
 */
#include "core/DataService.h"

#include "core/DataService_p.h"

#include "platform/remoting/Codec.h"

#include <algorithm>

// The registry and the methods' registration; each method lives in a file of its own:
// DataGetData.cpp, DataUpdate.cpp, DataCommands.cpp, DataSchemaMethods.cpp, with the rights
// in DataRights.cpp and the value conversions in DataValues.cpp.

namespace ozyserver {

Q_LOGGING_CATEGORY(lcData, "ozy.server.data")

using namespace remoting;

namespace {

// Turns each output parameter into the wire form that ExecuteCommandEx returns as its
// DataParameterArray out parameter.
QVariantList DataParamsToList(const da::TDADataParameterArray& a)
{
    QVariantList out;
    for (const auto& p : a)
        out.append(MakeDataParameter(p.Name, p.Value));
    return out;
}

} // namespace

DataServices::DataServices(Database& db) : m_db(db) {}

void DataServices::AddService(const ServiceDefinition& service)
{
    QWriteLocker lock(&m_lock);
    // The definition is copied into a shared pointer, so a caller still holding the former
    // definition keeps it alive while the replacement takes its place under the same lower-case
    // key.
    m_services.insert(service.Name.toLower(), std::make_shared<const ServiceDefinition>(service));
}

void DataServices::AddDefinitions(const DataDefinitions& definitions)
{
    for (const ServiceDefinition& s : definitions.Services())
        AddService(s);
}

void DataServices::RegisterTableHandler(const QString& name, TableHandler handler)
{
    QWriteLocker lock(&m_lock);
    // A second registration under the same name, in any case, replaces the first.
    m_tableHandlers.insert(name.toLower(), std::move(handler));
}

void DataServices::RegisterProcedure(const QString& commandName, ProcedureHandler handler)
{
    QWriteLocker lock(&m_lock);
    m_procedures.insert(commandName.toLower(), std::move(handler));
}

void DataServices::RegisterTableRule(const QString& name, TableRule rule)
{
    QWriteLocker lock(&m_lock);
    m_tableRules.insert(name.toLower(), std::move(rule));
}

// Holds the read lock for the whole scan; rule names match regardless of case, and the first
// missing rule raises, naming the definition's file and the line of its rule.
void DataServices::CheckTableRules() const
{
    QReadLocker lock(&m_lock);
    for (const auto& s : m_services)
        for (const auto& t : s->Tables)
            if (!t.Rule.isEmpty() && !m_tableRules.contains(t.Rule.toLower()))
                throw EDataDefinitionError(QStringLiteral("%1 第 %2 行: 逻辑表 %3 的规则 %4 没有注册")
                                               .arg(t.File)
                                               .arg(t.RuleLine)
                                               .arg(t.Name, t.Rule));
}

DataServices::ServicePtr DataServices::Find(const QString& service) const
{
    QReadLocker lock(&m_lock);
    // QHash::value yields a null pointer for an unknown name, which is refused here rather than
    // returned.
    const ServicePtr s = m_services.value(service.toLower());
    if (!s)
        Refuse(QStringLiteral("没有数据服务 %1").arg(service));
    return s;
}

QStringList DataServices::ServiceNames() const
{
    QReadLocker lock(&m_lock);
    QStringList out;
    for (const auto& s : m_services)
        out << s->Name;
    // Sorted so the order does not follow the hash's iteration order.
    out.sort();
    return out;
}

std::vector<std::shared_ptr<const ServiceDefinition>> DataServices::Definitions() const
{
    QReadLocker lock(&m_lock);
    // Copies the shared pointers, so the snapshot keeps each definition alive even after
    // AddService replaces it.
    std::vector<std::shared_ptr<const ServiceDefinition>> out(m_services.cbegin(), m_services.cend());
    // Ordered by each service's own name, compared case-sensitively.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->Name < b->Name; });
    return out;
}

void DataServices::RegisterMethods(Dispatcher& dispatcher)
{
    // The service list is read once, here; a service added after this call gets no methods from
    // it.
    for (const QString& service : ServiceNames()) {
        // Built anew on every call from that call's session, so each call is judged by the rights
        // its session holds at that moment.
        auto caller = [](CallContext& ctx) { return CallerInfo::FromSession(*ctx.Session()); };
        // The schema shows a caller what it may read and run; naming one it may not is refused.
        dispatcher.Register(service, QStringLiteral("GetSchema"), [this, service, caller](CallContext& ctx) {
            ctx.SetResult(da::EncodeSchema(Schema(service, caller(ctx))), rtBinary);
        });
        // Any service answers for the others too, so a client takes every schema it needs in
        // one round trip after its login.
        dispatcher.Register(
            service, QStringLiteral("GetServiceSchemas"),
            [this, caller](CallContext& ctx) {
                QStringList names;
                for (const QVariant& n : ctx.Param(QStringLiteral("aServiceNames")).toList())
                    names << n.toString();
                // Each name is looked up case-insensitively; unknown names drop out, and every
                // schema is filtered by the caller's rights.
                ctx.SetResult(da::EncodeSchemaSet(Schemas(names, caller(ctx))), rtBinary);
            },
            MethodOptions{
                true, {InputDef{QStringLiteral("aServiceNames"), rtArray, QStringLiteral("StringArray")}}});
        dispatcher.Register(
            service, QStringLiteral("GetTableSchema"),
            [this, service, caller](CallContext& ctx) {
                // Starts from the unfiltered schema, so a named table the caller may not read is
                // refused by CheckRead instead of silently dropped; a name the service lacks is
                // skipped.
                const da::TDASchema all = Schema(service);
                da::TDASchema some;
                for (const QVariant& n : ctx.Param(QStringLiteral("aTableNameArray")).toList())
                    if (const auto* t = all.FindTable(n.toString())) {
                        CheckRead(service, t->Name, caller(ctx));
                        some.Tables.push_back(*t);
                    }
                ctx.SetResult(da::EncodeSchema(some), rtBinary);
            },
            MethodOptions{
                true, {InputDef{QStringLiteral("aTableNameArray"), rtArray, QStringLiteral("StringArray")}}});
        dispatcher.Register(
            service, QStringLiteral("GetCommandSchema"),
            [this, service, caller](CallContext& ctx) {
                // As for tables: an unknown command name is skipped, and a command the caller may
                // not run is refused.
                const da::TDASchema all = Schema(service);
                da::TDASchema some;
                for (const QVariant& n : ctx.Param(QStringLiteral("aCommandNameArray")).toList())
                    if (const auto* c = all.FindCommand(n.toString())) {
                        CheckExecute(service, c->Name, caller(ctx));
                        some.Commands.push_back(*c);
                    }
                ctx.SetResult(da::EncodeSchema(some), rtBinary);
            },
            MethodOptions{
                true,
                {InputDef{QStringLiteral("aCommandNameArray"), rtArray, QStringLiteral("StringArray")}}});
        dispatcher.Register(
            service, QStringLiteral("GetData"),
            [this, service, caller](CallContext& ctx) {
                QStringList names;
                for (const QVariant& n : ctx.Param(QStringLiteral("aTableNames")).toList())
                    names << n.toString();
                // The request infos arrive as one binary value that GetData decodes itself.
                ctx.SetResult(GetData(service, names,
                                      ctx.Param(QStringLiteral("aTableRequestInfoArray")).toByteArray(),
                                      caller(ctx)),
                              rtBinary);
            },
            MethodOptions{true,
                          {InputDef{QStringLiteral("aTableNames"), rtArray, QStringLiteral("StringArray")},
                           InputDef{QStringLiteral("aTableRequestInfoArray"), rtBinary, {}}}});
        dispatcher.Register(
            service, QStringLiteral("UpdateData"),
            [this, service, caller](CallContext& ctx) {
                ctx.SetResult(
                    UpdateData(service, ctx.Param(QStringLiteral("aDelta")).toByteArray(), caller(ctx)),
                    rtBinary);
            },
            MethodOptions{true, {InputDef{QStringLiteral("aDelta"), rtBinary, {}}}});
        // Shared by ExecuteCommand and ExecuteCommandEx: both return the affected row count, and
        // only the Ex form also returns the output parameters.
        auto execute = [this, service, caller](CallContext& ctx, bool withOutputs) {
            da::TDADataParameterArray inputs;
            try {
                inputs = da::FromDataParameterArray(ctx.Param(QStringLiteral("aInputParameters")));
            } catch (const da::EDAWireError& e) {
                // A malformed parameter array becomes a refusal, so the client sees an
                // EDataServiceError, not a wire error.
                Refuse(e.Message());
            }
            da::TDADataParameterArray outputs;
            const int rows = ExecuteCommand(service, ctx.ParamString(QStringLiteral("aCommandName")), inputs,
                                            outputs, caller(ctx));
            if (withOutputs)
                ctx.SetOut(QStringLiteral("aOutputParameters"), DataParamsToList(outputs), rtArray,
                           QStringLiteral("DataParameterArray"));
            ctx.SetResult(rows, rtInteger);
        };
        // One input list serves both command methods.
        const MethodOptions commandInputs{
            true,
            {InputDef{QStringLiteral("aCommandName"), rtUTF8String, {}},
             InputDef{QStringLiteral("aInputParameters"), rtArray, QStringLiteral("DataParameterArray")}}};
        dispatcher.Register(
            service, QStringLiteral("ExecuteCommandEx"), [execute](CallContext& ctx) { execute(ctx, true); },
            commandInputs);
        dispatcher.Register(
            service, QStringLiteral("ExecuteCommand"), [execute](CallContext& ctx) { execute(ctx, false); },
            commandInputs);
        // Clients never send SQL, and changes are not pushed to clients.
        for (const char* method :
             {"SQLGetData", "SQLGetDataEx", "SQLExecuteCommand", "SQLExecuteCommandEx", "GetDatasetScripts",
              "RegisterForDataChangeNotification", "UnregisterForDataChangeNotification"}) {
            // Each refusing handler names the very method the client asked for.
            const QString m = QLatin1String(method);
            dispatcher.Register(service, m,
                                [m](CallContext&) { Refuse(QStringLiteral("服务器不提供 %1").arg(m)); });
        }
    }
}

} // namespace ozyserver
