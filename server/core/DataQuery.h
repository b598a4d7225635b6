#pragma once
// SQL for the logical tables of the definitions: the select a fetch runs (the definition's
// fields, FROM part and fixed condition, the client's where clause in either form, bound
// parameters, a row limit) and the start-up check that the definitions match the database.

#include "core/DataDefinitions.h"
#include "core/Database.h"

#include "platform/dataaccess/DAParams.h"
#include "platform/dataaccess/DAWhereSql.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ozyserver {

da::TDASqlDialect SqlDialect(DatabaseKind kind);

// Called with every other table a where clause's sub-select names, before it is used; raises
// to refuse it (the caller's read right).
using TableCheck = std::function<void(const TableDefinition&)>;

// The where catalog of one select table of a service: its fields by name (bare, or
// qualified by the logical name or an alias of its FROM part), the service's other select
// tables for sub-selects, and the table's parameters (the client's values, else defaults).
class DefinitionCatalog : public da::TDAWhereCatalog
{
public:
    DefinitionCatalog(const ServiceDefinition& service, const TableDefinition& table,
                      da::TDAParams params = {}, da::TDASqlDialect dialect = da::TDASqlDialect::sdSQLite,
                      TableCheck check = {});
    ~DefinitionCatalog() override;

    std::optional<da::TDAWhereColumnRef> FindColumn(const QString& qualifier,
                                                    const QString& name) const override;
    const da::TDAWhereCatalog* FindTable(const QString& logicalName) const override;
    da::TDAWhereSource SqlSource() const override;
    std::optional<da::Variant> FindParam(const QString& name) const override;

private:
    const ServiceDefinition& m_service;
    const TableDefinition& m_table;
    da::TDAParams m_params;
    da::TDASqlDialect m_dialect;
    TableCheck m_check;
    QStringList m_aliases;
    mutable std::vector<std::unique_ptr<DefinitionCatalog>> m_others;
};

// "SELECT <expr> AS "<Field>", ... FROM <from> WHERE (<fixed>) AND (<where>) ORDER BY ...
// LIMIT n": columns in field order named as the fields (a field's expression may read the
// table's ":Param"s, bound like the fixed condition's); maxRecords -1 means all rows, 0 none.
// Raises EDAWhereError for a where clause the grammar or the table refuses and
// EDataDefinitionError for a handler table.
da::TDABoundSql BuildSelectSql(const ServiceDefinition& service, const TableDefinition& table,
                               const da::TDAParams& params, const da::TDAWhereClause& where, int maxRecords,
                               da::TDASqlDialect dialect, const TableCheck& check = {});

// The table's fixed condition with each ":Param" bound (the client's value converted to the
// parameter's type, else its default, else Null); empty when the table has none. Raises
// EDataDefinitionError for an undeclared parameter, EDAWhereError for a value that does
// not convert.
da::TDABoundSql BindFixedWhere(const TableDefinition& table, const da::TDAParams& params,
                               da::TDASqlDialect dialect);

// Runs every select table's select without rows, reads every update column and the columns
// of every change log, raising EDataDefinitionError on the first mismatch ("逻辑表 X 的字段
// Y 与数据库不符: ...", or for a change log "<file> 第 N 行: 逻辑表 X 的修改日志表 L ...").
void CheckDefinitions(const DataDefinitions& definitions, Database& db);

} // namespace ozyserver
