/*
 * Builds the SQL text and positional values that read a logical table, and checks the table
 * definitions against the database. BuildSelectSql joins the field expressions, the FROM text, the
 * fixed condition and the client's where tree, then adds ORDER BY and LIMIT. BindParams swaps each
 * ":Param" for a placeholder and appends its converted value in text order. DefinitionCatalog
 * answers the where generator's lookups of columns, other tables and parameters. It creates and
 * keeps a catalog per sub-selected table, and passes each one through the caller's check.
 * CheckDefinitions runs each select table with no rows and, on failure, narrows the blame to FROM,
 * one field, or the whole statement.
 */
#include "core/DataQuery.h"

#include "core/ChangeLog.h"

#include <QDateTime>
#include <QSqlRecord>

namespace ozyserver {

namespace {

// Used for date-times bound to text parameters and for datDateTime parameters alike.
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Only ASCII letters and underscore start a name, so a colon followed by any other character stays
// plain text.
bool IsIdentStart(QChar c)
{
    return c == u'_' || (c.unicode() < 128 && c.isLetter());
}
bool IsIdentPart(QChar c)
{
    return c == u'_' || (c.unicode() < 128 && c.isLetterOrNumber());
}

// A parameter's value as QtSql binds it: Booleans 0/1, dates as the stored text.
QVariant ParamValue(const da::TDASchemaParam& param, const da::Variant& value)
{
    using T = da::TDADataType;
    // Empty and null both bind as SQL NULL.
    if (rtl::VarIsEmptyOrNull(value))
        return QVariant();
    // Conversion failures become EDAWhereError naming the parameter, its type and the value;
    // TableRows turns that into a refusal about the where clause.
    try {
        if (da::IsTextType(param.DataType))
            return QVariant(value.typeId() == QMetaType::QDateTime
                                ? value.toDateTime().toString(DateTimeFormat)
                                : rtl::VarToStr(value));
        if (param.DataType == T::datBoolean)
            return QVariant(rtl::VarToBool(value) ? 1 : 0);
        if (da::IsIntegerType(param.DataType))
            return QVariant(qlonglong(rtl::VarToInt64(value)));
        if (param.DataType == T::datDateTime)
            return QVariant(rtl::VarToDateTime(value).toString(DateTimeFormat));
        if (param.DataType == T::datBlob)
            return QVariant(rtl::VarToBytes(value));
        // Float, currency, decimal and any type not matched above go as a double.
        return QVariant(rtl::VarToFloat(value));
    } catch (const rtl::Exception&) {
        throw da::EDAWhereError(QStringLiteral("参数 %1 的值无法转换为%2: %3")
                                    .arg(param.Name, da::DataTypeName(param.DataType), rtl::VarToStr(value)));
    }
}

// On PostgreSQL each placeholder carries a cast so the server knows its type; Booleans cast to
// BIGINT to match the 0/1 from ParamValue, and texts and date-times to TEXT.
QString PgCast(da::TDADataType type)
{
    using T = da::TDADataType;
    if (type == T::datBoolean || da::IsIntegerType(type))
        return QStringLiteral("CAST(? AS BIGINT)");
    if (type == T::datFloat || type == T::datSingleFloat || type == T::datCurrency || type == T::datDecimal)
        return QStringLiteral("CAST(? AS DOUBLE PRECISION)");
    if (type == T::datBlob)
        return QStringLiteral("CAST(? AS BYTEA)");
    return QStringLiteral("CAST(? AS TEXT)");
}

// Only an empty value counts as not given: a null the client sent is kept, not replaced by the
// default.
da::Variant ParamOf(const da::TDAParams& params, const da::TDASchemaParam& p)
{
    if (const da::TDAParam* given = params.FindParam(p.Name))
        if (!rtl::VarIsEmpty(given->Value))
            return given->Value;
    return p.DefaultValue;
}

[[noreturn]] void Mismatch(const QString& table, const QString& field, const QString& why)
{
    // An empty field makes the message about the table as a whole.
    if (field.isEmpty())
        throw EDataDefinitionError(QStringLiteral("逻辑表 %1 与数据库不符: %2").arg(table, why));
    throw EDataDefinitionError(QStringLiteral("逻辑表 %1 的字段 %2 与数据库不符: %3").arg(table, field, why));
}

// The message of the statement's failure, empty when it runs.
QString TryRun(Database& db, const da::TDABoundSql& q, int* columns = nullptr)
{
    try {
        // The column count is read only when the statement runs.
        QSqlQuery result = db.Exec(q.Sql, q.Values);
        if (columns)
            *columns = result.record().count();
        return QString();
    } catch (const rtl::Exception& e) {
        // An empty message becomes "?" so that an empty result always means success.
        return e.Message().isEmpty() ? QStringLiteral("?") : e.Message();
    }
}

} // namespace

da::TDASqlDialect SqlDialect(DatabaseKind kind)
{
    // Every kind other than PostgreSQL uses the SQLite dialect.
    return kind == DatabaseKind::PostgreSQL ? da::TDASqlDialect::sdPostgreSQL : da::TDASqlDialect::sdSQLite;
}

namespace {

// `text` with each ":Param" of the table replaced by a bound value; `part` names the text in
// the message about an undeclared parameter.
da::TDABoundSql BindParams(const QString& text, const QString& part, const TableDefinition& table,
                           const da::TDAParams& params, da::TDASqlDialect dialect)
{
    da::TDABoundSql out;
    QString sql;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        // A quote with no closing partner copies the rest of the text, and i moves past the end,
        // which ends the loop.
        if (c == u'\'' || c == u'"') { // literals and quoted names pass unchanged
            qsizetype j = i + 1;
            while (j < text.size() && text[j] != c)
                ++j;
            sql += text.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // A colon next to another colon is part of a "::type" cast, so in "x::int" neither colon
        // starts a parameter.
        const bool castMark = (i + 1 < text.size() && text[i + 1] == u':') || (i > 0 && text[i - 1] == u':');
        if (c == u':' && !castMark && i + 1 < text.size() && IsIdentStart(text[i + 1])) {
            qsizetype j = i + 1;
            while (j < text.size() && IsIdentPart(text[j]))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            const da::TDASchemaParam* p = table.FindParam(name);
            // The error cites the definition's file and line and which part (`part`) made the
            // reference.
            if (!p)
                throw EDataDefinitionError(
                    QStringLiteral("%1 第 %2 行: 逻辑表 %3 的 %4 引用了未声明的参数 :%5")
                        .arg(table.File)
                        .arg(table.Line)
                        .arg(table.Name, part, name));
            // Values go in the order the placeholders appear; a parameter used twice is bound
            // twice.
            out.Values.append(ParamValue(*p, ParamOf(params, *p)));
            // For example, a datDateTime ":Since" becomes "CAST(? AS TEXT)" on PostgreSQL and "?"
            // on SQLite.
            sql += dialect == da::TDASqlDialect::sdPostgreSQL ? PgCast(p->DataType) : QStringLiteral("?");
            i = j;
            continue;
        }
        sql += c;
        ++i;
    }
    // Blank text yields empty Sql, which BuildSelectSql takes as "no fixed condition".
    out.Sql = sql.trimmed();
    return out;
}

} // namespace

da::TDABoundSql BindFixedWhere(const TableDefinition& table, const da::TDAParams& params,
                               da::TDASqlDialect dialect)
{
    // "where" names the fixed condition in the message about an undeclared parameter.
    return BindParams(table.FixedWhere, QStringLiteral("where"), table, params, dialect);
}

DefinitionCatalog::DefinitionCatalog(const ServiceDefinition& service, const TableDefinition& table,
                                     da::TDAParams params, da::TDASqlDialect dialect, TableCheck check)
    : m_service(service), m_table(table), m_params(std::move(params)), m_dialect(dialect),
      m_check(std::move(check)), m_aliases(TableAliases(table))
{
}

DefinitionCatalog::~DefinitionCatalog() = default;

std::optional<da::TDAWhereColumnRef> DefinitionCatalog::FindColumn(const QString& qualifier,
                                                                   const QString& name) const
{
    const FieldDefinition* field = nullptr;
    // A missing qualifier, or the table's own logical name, looks the field up by name; a
    // qualifier that is neither that name nor a known alias finds nothing.
    if (qualifier.isEmpty() || qualifier.compare(m_table.Name, Qt::CaseInsensitive) == 0) {
        field = m_table.FindField(name);
    } else if (m_aliases.contains(qualifier, Qt::CaseInsensitive)) {
        // "o.OfficeName": the field selected as exactly that column, else the field of that name.
        const QString expression = qualifier + u'.' + name;
        for (const auto& f : m_table.Fields)
            if (f.SqlExpression.compare(expression, Qt::CaseInsensitive) == 0)
                field = &f;
        if (!field)
            field = m_table.FindField(name);
    }
    if (!field)
        return std::nullopt;
    // The field's SQL expression is returned, not its name, so the condition reads the same value
    // as the select list.
    return da::TDAWhereColumnRef{field->SqlExpression, field->Schema.DataType};
}

const da::TDAWhereCatalog* DefinitionCatalog::FindTable(const QString& logicalName) const
{
    const TableDefinition* table = m_service.FindTable(logicalName);
    // Handler tables have no SQL to sub-select.
    if (!table || table->Kind != TableKind::Select)
        return nullptr;
    // The check runs on every lookup, cached tables included; TableRows uses it to demand the read
    // right for each table a sub-select reads.
    if (m_check)
        m_check(*table);
    // Catalogs are reused by the identity of their table definition.
    for (const auto& other : m_others)
        if (&other->m_table == table)
            return other.get();
    // Another table's parameters keep their defaults: the client sent this table's only.
    m_others.push_back(
        std::make_unique<DefinitionCatalog>(m_service, *table, da::TDAParams{}, m_dialect, m_check));
    return m_others.back().get();
}

da::TDAWhereSource DefinitionCatalog::SqlSource() const
{
    // The fixed condition is bound with this catalog's parameters, which are defaults for catalogs
    // made by FindTable.
    return da::TDAWhereSource{m_table.From, BindFixedWhere(m_table, m_params, m_dialect)};
}

std::optional<da::Variant> DefinitionCatalog::FindParam(const QString& name) const
{
    const da::TDASchemaParam* p = m_table.FindParam(name);
    // No value means the table declares no such parameter, as opposed to a declared one with an
    // empty value.
    if (!p)
        return std::nullopt;
    return ParamOf(m_params, *p);
}

da::TDABoundSql BuildSelectSql(const ServiceDefinition& service, const TableDefinition& table,
                               const da::TDAParams& params, const da::TDAWhereClause& where, int maxRecords,
                               da::TDASqlDialect dialect, const TableCheck& check)
{
    // A handler table produces its rows in code and has no statement.
    if (table.Kind != TableKind::Select)
        throw EDataDefinitionError(
            QStringLiteral("逻辑表 %1 由 %2 产生，没有查询语句").arg(table.Name, table.Handler));
    da::TDABoundSql out;
    QStringList columns;
    // A field's expression may read the table's parameters too (a flag computed for a date).
    for (const auto& f : table.Fields) {
        // Field values are appended first because their placeholders come first in the text:
        // select list, then fixed condition, then client condition.
        const da::TDABoundSql expression =
            BindParams(f.SqlExpression, QStringLiteral("字段 ") + f.Schema.Name, table, params, dialect);
        columns << expression.Sql + QStringLiteral(" AS \"") + f.Schema.Name + u'"';
        out.Values << expression.Values;
    }
    out.Sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
              table.From;
    QStringList conditions;
    const da::TDABoundSql fixed = BindFixedWhere(table, params, dialect);
    if (!fixed.Sql.isEmpty()) {
        // Parentheses keep an OR in the fixed condition from mixing with the AND that joins the
        // client's condition.
        conditions << u'(' + fixed.Sql + u')';
        out.Values << fixed.Values;
    }
    if (!where.IsEmpty()) {
        // The catalog is built only when the client sent a condition.
        const DefinitionCatalog catalog(service, table, params, dialect, check);
        const da::TDABoundSql condition = da::GenerateWhereSql(where, catalog, dialect);
        conditions << condition.Sql;
        out.Values << condition.Values;
    }
    if (!conditions.isEmpty())
        out.Sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!table.OrderBy.isEmpty())
        out.Sql += QStringLiteral(" ORDER BY ") + table.OrderBy;
    // A negative maxRecords means no limit; 0 gives "LIMIT 0", which CheckDefinitions uses to run
    // a statement without reading rows.
    if (maxRecords >= 0)
        out.Sql += QStringLiteral(" LIMIT ") + QString::number(maxRecords);
    return out;
}

void CheckDefinitions(const DataDefinitions& definitions, Database& db)
{
    const da::TDASqlDialect dialect = SqlDialect(db.Kind());
    for (const auto& service : definitions.Services()) {
        for (const auto& table : service.Tables) {
            if (table.Kind != TableKind::Select)
                continue;
            int columns = 0;
            // Run with default parameters, no client condition and LIMIT 0, so only compilation
            // and the column count are tested.
            const QString failure = TryRun(db, BuildSelectSql(service, table, {}, {}, 0, dialect), &columns);
            if (!failure.isEmpty()) {
                // Blame the FROM part, else the first field that fails, else the fixed condition.
                const QString fromFailure = TryRun(
                    db, {QStringLiteral("SELECT 1 FROM ") + table.From + QStringLiteral(" WHERE 1 = 0"), {}});
                if (!fromFailure.isEmpty())
                    Mismatch(table.Name, QString(), fromFailure);
                for (const auto& f : table.Fields) {
                    const da::TDABoundSql expression = BindParams(
                        f.SqlExpression, QStringLiteral("字段 ") + f.Schema.Name, table, {}, dialect);
                    const QString fieldFailure =
                        TryRun(db, {QStringLiteral("SELECT ") + expression.Sql + QStringLiteral(" FROM ") +
                                        table.From + QStringLiteral(" WHERE 1 = 0"),
                                    expression.Values});
                    if (!fieldFailure.isEmpty())
                        Mismatch(table.Name, f.Schema.Name, fieldFailure);
                }
                // When FROM and every field pass alone, the failure lies in the combination (fixed
                // condition, ORDER BY and the like), so the full statement's message is reported.
                Mismatch(table.Name, QString(), failure);
            }
            // TableRows reads columns by position, so the count must equal the number of fields.
            if (columns != int(table.Fields.size()))
                Mismatch(
                    table.Name, QString(),
                    QStringLiteral("查询得到 %1 列，定义了 %2 个字段").arg(columns).arg(table.Fields.size()));
            // Tables with no update table need no change log or update column checks.
            if (table.UpdateTable.isEmpty())
                continue;
            if (!table.ChangeLog.isEmpty()) {
                // The log table must have every column ChangeLogColumns lists; the error cites the
                // line of the change log declaration.
                const QString logFailure = TryRun(
                    db, {QStringLiteral("SELECT ") + ChangeLogColumns().join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM ") + table.ChangeLog + QStringLiteral(" WHERE 1 = 0"),
                         {}});
                if (!logFailure.isEmpty())
                    throw EDataDefinitionError(
                        QStringLiteral("%1 第 %2 行: 逻辑表 %3 的修改日志表 %4 不存在或缺少列 (%5): %6")
                            .arg(table.File)
                            .arg(table.ChangeLogLine)
                            .arg(table.Name, table.ChangeLog, ChangeLogColumns().join(QStringLiteral(", ")),
                                 logFailure));
            }
            for (const auto& f : table.Fields) {
                if (f.UpdateColumn.isEmpty())
                    continue;
                // Each field that names an update column must find it in the update table.
                const QString columnFailure =
                    TryRun(db, {QStringLiteral("SELECT ") + f.UpdateColumn + QStringLiteral(" FROM ") +
                                    table.UpdateTable + QStringLiteral(" WHERE 1 = 0"),
                                {}});
                if (!columnFailure.isEmpty())
                    Mismatch(table.Name, f.Schema.Name,
                             QStringLiteral("更新表 %1 没有列 %2: %3")
                                 .arg(table.UpdateTable, f.UpdateColumn, columnFailure));
            }
        }
    }
}

} // namespace ozyserver
