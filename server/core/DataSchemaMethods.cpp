/*
 * Answers a service's schema questions and runs the read and execute checks behind them. Each
 * method finds the service through Find, which refuses an unknown name, and then filters or checks
 * the definitions' tables and commands against the rights they declare, using HasRight to filter
 * and RequireRight to refuse.
 */
#include "core/DataService_p.h"

namespace ozyserver {

da::TDASchema DataServices::Schema(const QString& service) const
{
    // The full schema, with no rights filter; callers that take names check each named item
    // themselves.
    return Find(service)->Schema();
}

da::TDASchema DataServices::Schema(const QString& service, const CallerInfo& caller) const
{
    const ServicePtr s = Find(service);
    da::TDASchema out;
    // A table or command the caller lacks the right for is left out without a word, so the
    // filtered schema never names it; an undeclared right shows only to administrators.
    for (const TableDefinition& t : s->Tables)
        if (HasRight(caller, t.Rights.Read))
            out.Tables.push_back(t.Schema());
    for (const CommandDefinition& c : s->Commands)
        if (HasRight(caller, c.Access))
            out.Commands.push_back(c.Schema());
    return out;
}

std::vector<da::TDAServiceSchema> DataServices::Schemas(const QStringList& services,
                                                        const CallerInfo& caller) const
{
    std::vector<da::TDAServiceSchema> out;
    for (const QString& name : services) {
        ServicePtr s;
        {
            QReadLocker lock(&m_lock);
            // Looked up directly rather than through Find, so an unknown name is skipped instead
            // of refused; the lock is released before Schema, which takes it again through Find.
            s = m_services.value(name.toLower());
        }
        if (s)
            out.push_back({s->Name, Schema(s->Name, caller)});
    }
    return out;
}

void DataServices::CheckRead(const QString& service, const QString& table, const CallerInfo& caller) const
{
    const ServicePtr s = Find(service);
    const TableDefinition* t = s->FindTable(table);
    if (!t)
        Refuse(QStringLiteral("数据服务 %1 没有表 %2").arg(s->Name, table));
    RequireRight(caller, t->Rights.Read, Right::Read, QStringLiteral("表"), t->Name);
}

void DataServices::CheckExecute(const QString& service, const QString& command,
                                const CallerInfo& caller) const
{
    const ServicePtr s = Find(service);
    const CommandDefinition* c = s->FindCommand(command);
    if (!c)
        Refuse(QStringLiteral("存储过程 %1 不存在").arg(command));
    RequireRight(caller, c->Access, Right::Execute, QStringLiteral("存储过程"), c->Name);
}

} // namespace ozyserver
