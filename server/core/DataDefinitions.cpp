#include "core/DataDefinitions.h"

namespace ozyserver {

namespace {
template <typename T> const T* FindByName(const std::vector<T>& items, const QString& name)
{
    for (const auto& item : items)
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}
} // namespace

const FieldDefinition* TableDefinition::FindField(const QString& name) const
{
    for (const auto& f : Fields)
        if (f.Schema.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const da::TDASchemaParam* TableDefinition::FindParam(const QString& name) const
{
    return FindByName(Params, name);
}

da::TDASchemaTable TableDefinition::Schema() const
{
    da::TDASchemaTable t;
    t.Name = Name;
    for (const auto& f : Fields)
        t.Fields.push_back(f.Schema);
    t.Params = Params;
    t.CustomAttributes = Attributes;
    return t;
}

const CommandParamDefinition* CommandDefinition::FindParam(const QString& name) const
{
    for (const auto& p : Params)
        if (p.Schema.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

da::TDASchemaCommand CommandDefinition::Schema() const
{
    da::TDASchemaCommand c;
    c.Name = Name;
    for (const auto& p : Params)
        c.Params.push_back(p.Schema);
    return c;
}

const TableDefinition* ServiceDefinition::FindTable(const QString& name) const
{
    return FindByName(Tables, name);
}

const CommandDefinition* ServiceDefinition::FindCommand(const QString& name) const
{
    return FindByName(Commands, name);
}

da::TDASchema ServiceDefinition::Schema() const
{
    da::TDASchema s;
    for (const auto& t : Tables)
        s.Tables.push_back(t.Schema());
    for (const auto& c : Commands)
        s.Commands.push_back(c.Schema());
    return s;
}

const ServiceDefinition* DataDefinitions::FindService(const QString& name) const
{
    return FindByName(m_services, name);
}

} // namespace ozyserver
