/*
 * Implements the object a table rule receives for one change: the change kind, the table
 * definition, the caller, the transaction's connection, and the stored and sent values keyed by
 * lower-case field name. Every read (Stored, Value, Changes) and write (Set, LimitTo) passes
 * through Field, so a rule that names a field the table lacks is refused with a message that
 * blames the rule. Set collects values that Value consults first. LimitTo only records the allowed
 * fields and the message; CheckLimits applies them once the rule has returned.
 */
#include "core/TableRules.h"

#include "core/DataService_p.h"
#include "core/WriteLock.h"

namespace ozyserver {

TableRuleChange::TableRuleChange(da::TDAChangeType kind, const TableDefinition& table,
                                 const CallerInfo& caller, QSqlDatabase& connection,
                                 QHash<QString, rtl::Variant> stored, QHash<QString, rtl::Variant> sent)
    : m_kind(kind), m_table(table), m_caller(caller), m_connection(connection), m_stored(std::move(stored)),
      m_sent(std::move(sent))
{
}

bool TableRuleChange::IsPostgreSQL() const
{
    // Any connection whose driver is not SQLite is treated as PostgreSQL.
    return !IsSqlite(m_connection);
}

QString TableRuleChange::ForUpdate() const
{
    return IsPostgreSQL() ? QStringLiteral(" FOR UPDATE") : QString();
}

const FieldDefinition& TableRuleChange::Field(const QString& name) const
{
    const FieldDefinition* f = m_table.FindField(name);
    if (!f) // a fault of the rule, not of the client: the message says so
        Refuse(QStringLiteral("表 %1 的规则 %2 用到不存在的字段 %3").arg(m_table.Name, m_table.Rule, name));
    return *f;
}

rtl::Variant TableRuleChange::Stored(const QString& field) const
{
    Field(field);
    // Looked up by lower-case name to match how the stored map is keyed; a field with no stored
    // entry gives Null.
    return m_stored.value(field.toLower(), rtl::Null());
}

const rtl::Variant* TableRuleChange::SetValue(const QString& field) const
{
    // Each set field's schema name is compared case-insensitively, so "Amount" and "amount" find
    // the same entry.
    for (const auto& [f, v] : m_set)
        if (f->Schema.Name.compare(field, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

rtl::Variant TableRuleChange::Value(const QString& field) const
{
    Field(field);
    if (const rtl::Variant* v = SetValue(field))
        return *v;
    const QString key = field.toLower();
    // On delete the sent values are ignored, so Value gives the stored row's value.
    if (m_kind != da::TDAChangeType::ctDelete && m_sent.contains(key))
        return m_sent.value(key);
    return m_stored.value(key, rtl::Null());
}

bool TableRuleChange::Changes(const QString& field) const
{
    Field(field);
    const QString key = field.toLower();
    if (m_kind == da::TDAChangeType::ctDelete || !m_sent.contains(key))
        return false;
    const rtl::Variant& v = m_sent[key];
    if (m_kind == da::TDAChangeType::ctInsert)
        return !rtl::VarIsNull(v);
    const rtl::Variant stored = m_stored.value(key, rtl::Null());
    // On update the field counts as changed when one side is Null and the other is not, or when
    // their VarToStr texts differ; two values whose text matches count as unchanged.
    return rtl::VarIsNull(v) != rtl::VarIsNull(stored) || rtl::VarToStr(v) != rtl::VarToStr(stored);
}

void TableRuleChange::Set(const QString& field, const rtl::Variant& value)
{
    const FieldDefinition& f = Field(field);
    // Refused here: any delete, and any field with no update column, a session stamp or an
    // auto-increment type.
    if (m_kind == da::TDAChangeType::ctDelete || f.UpdateColumn.isEmpty() ||
        f.Session != SessionValue::None || da::IsAutoIncType(f.Schema.DataType))
        Refuse(
            QStringLiteral("表 %1 的规则 %2 不能写字段 %3").arg(m_table.Name, m_table.Rule, f.Schema.Name));
    const rtl::Variant typed = ToType(value, f.Schema.DataType, f.Schema.Name);
    // Matching is by the definition's address. Setting a field again replaces its value but keeps
    // its first position in the set order.
    for (auto& [known, v] : m_set)
        if (known == &f) {
            v = typed;
            return;
        }
    m_set.emplace_back(&f, typed);
}

void TableRuleChange::LimitTo(const QStringList& fields, const QString& message)
{
    // Each call replaces the earlier list and message instead of adding to them.
    m_limited = true;
    m_allowed.clear();
    for (const QString& name : fields)
        m_allowed.insert(Field(name).Schema.Name.toLower());
    m_limitMessage = message;
}

void TableRuleChange::CheckLimits() const
{
    if (!m_limited)
        return;
    for (const auto& f : m_table.Fields) {
        const QString key = f.Schema.Name.toLower();
        // Skipped: allowed fields, fields with LogChanges off, session-stamped fields and fields
        // the rule Set.
        if (m_allowed.contains(key) || !f.Schema.LogChanges || f.Session != SessionValue::None ||
            SetValue(f.Schema.Name))
            continue;
        // An insert's key fields may always be sent.
        if (IsInsert() && f.Schema.InPrimaryKey)
            continue;
        if (!Changes(f.Schema.Name))
            continue;
        if (m_limitMessage.isEmpty())
            Refuse(QStringLiteral("表 %1 的字段 %2 不能修改").arg(m_table.Name, f.Schema.Name));
        // A message containing %1 gets the field's name; otherwise it is used as is. Refuse does
        // not return, so only the first offending field in table order is reported.
        Refuse(m_limitMessage.contains(QLatin1String("%1")) ? QString(m_limitMessage).arg(f.Schema.Name)
                                                            : m_limitMessage);
    }
}

void TableRuleChange::Refuse(const QString& message) const
{
    // The qualified name calls the namespace-level Refuse, not this member.
    ozyserver::Refuse(message);
}

} // namespace ozyserver
