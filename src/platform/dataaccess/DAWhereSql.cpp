/*
 * Turns a where tree into parameterised SQL for SQLite or PostgreSQL. GenerateWhereSql first
 * checks the tree's depth, then a TGenerator walks it recursively. Field nodes become the
 * catalog's SQL expression. Each constant or parameter value is converted to the type of the
 * column beside it and appended to a shared value list, while a placeholder goes into the text.
 * Because values are appended as the text is built, the order in which each node generates its
 * operands must match their left-to-right order in the SQL. Sub-selects run a nested generator
 * against the other table's catalog, appending to the same list.
 */
#include "platform/dataaccess/DAWhereSql.h"

#include <QDateTime>

#include <cmath>

namespace da {

using K = TDAWhereExpression::TKind;
using Op = TDABinaryOperator;

namespace {

[[noreturn]] void Refuse(const QString& message)
{
    throw EDAWhereError(message);
}

const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// These nodes yield a truth value: comparisons, And/Or/Xor, Like, In, Not, Between and IsNull. A
// bare field, constant or arithmetic node is not one, so the top level, And, Or, Xor and Not
// refuse it.
bool IsConditionNode(const TDAWhereExpression& e)
{
    switch (e.Kind) {
    case K::Binary:
        return e.BinaryOperator != Op::dboAddition && e.BinaryOperator != Op::dboSubtraction &&
               e.BinaryOperator != Op::dboMultiply && e.BinaryOperator != Op::dboDivide;
    case K::Unary:
        return e.UnaryOperator == TDAUnaryOperator::duoNot;
    case K::Between:
    case K::IsNull:
        return true;
    default:
        return false;
    }
}

// Only used to name the field in an error message.
QString Qualified(const TDAWhereExpression& e)
{
    return e.TableName.isEmpty() ? e.FieldName : e.TableName + u'.' + e.FieldName;
}

// The operators that Gen handles before its default branch (And, Or, Xor, Like, In, not in) map to
// an empty string and never reach here.
QString ComparisonSql(Op op)
{
    switch (op) {
    case Op::dboLess:
        return QStringLiteral("<");
    case Op::dboLessOrEqual:
        return QStringLiteral("<=");
    case Op::dboGreater:
        return QStringLiteral(">");
    case Op::dboGreaterOrEqual:
        return QStringLiteral(">=");
    case Op::dboNotEqual:
        return QStringLiteral("<>");
    case Op::dboEqual:
        return QStringLiteral("=");
    case Op::dboAddition:
        return QStringLiteral("+");
    case Op::dboSubtraction:
        return QStringLiteral("-");
    case Op::dboMultiply:
        return QStringLiteral("*");
    case Op::dboDivide:
        return QStringLiteral("/");
    default:
        return QString();
    }
}

// A value ready for QtSql: Booleans as 0/1 (the columns hold integers), dates as the
// stored text, exact numbers as double.
QVariant Plain(const Variant& v)
{
    // Booleans become 0/1, so true binds as 1. The small and large integer kinds widen to
    // qlonglong, so Bind types them as BIGINT.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return QVariant(rtl::VarToDateTime(v).toString(DateTimeFormat));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return v;
    default:
        break;
    }
    // Currency and Decimal are custom variant types. They are checked after the switch because
    // qMetaTypeId is a function call, not a case constant.
    if (v.typeId() == qMetaTypeId<rtl::Currency>() || v.typeId() == qMetaTypeId<rtl::Decimal>())
        return QVariant(rtl::VarToFloat(v));
    // Any other type, for example a list variant, raises EDAWhereError naming the variant's type.
    Refuse(QStringLiteral("条件中的值无法用于查询: %1").arg(rtl::VarTypeAsText(v)));
}

QDateTime ToDateTime(const Variant& v)
{
    // Text is tried against four layouts in order: seconds, milliseconds, minutes only, and the
    // day alone, which gives midnight. Text matching none of them, and any non-text value, goes to
    // VarToDateTime.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        for (const char* format :
             {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(format));
            if (dt.isValid())
                return dt;
        }
    }
    return rtl::VarToDateTime(v);
}

// The value converted to the type of the column it is compared with, so both databases
// compare alike whatever type the client wrote the literal in.
QVariant Coerced(const Variant& v, TDADataType type)
{
    // Failures of the rtl conversions are caught so that every rejected literal ends in the one
    // EDAWhereError below.
    try {
        if (IsTextType(type))
            return QVariant(v.typeId() == QMetaType::QString ? v.toString() : rtl::VarToStr(Plain(v)));
        if (type == TDADataType::datBoolean)
            return QVariant(rtl::VarToBool(v) ? 1 : 0);
        if (IsIntegerType(type)) {
            // Fractional values stay doubles, so Qty = 2.5 on an integer column binds 2.5, which
            // equals no whole-number value.
            if (v.typeId() == QMetaType::Double || v.typeId() == qMetaTypeId<rtl::Decimal>() ||
                v.typeId() == qMetaTypeId<rtl::Currency>()) {
                // 2.5 against an integer column compares as the number it is.
                return QVariant(rtl::VarToFloat(v));
            }
            return QVariant(qlonglong(rtl::VarToInt64(v)));
        }
        switch (type) {
        case TDADataType::datFloat:
        case TDADataType::datSingleFloat:
        case TDADataType::datCurrency:
        case TDADataType::datDecimal:
            return QVariant(rtl::VarToFloat(v));
        case TDADataType::datDateTime: {
            const QDateTime dt = ToDateTime(v);
            // Text that neither a layout nor VarToDateTime turns into a valid date falls through
            // to the error.
            if (!dt.isValid())
                break;
            return QVariant(dt.toString(DateTimeFormat));
        }
        default:
            // Reached for types without a branch above. Constant already sends Unknown and Blob to
            // Plain directly.
            return Plain(v);
        }
    } catch (const rtl::Exception&) {
        // Reported below with the value and the type.
    }
    Refuse(QStringLiteral("条件中的值 %1 不能与%2类型的字段比较").arg(rtl::VarToStr(v), DataTypeName(type)));
}

// Generates SQL for one catalog. m_values is a reference to the caller's list, so binds from
// nested sub-select generators land in the same list in text order.
class TGenerator
{
public:
    TGenerator(const TDAWhereCatalog& catalog, TDASqlDialect dialect, QVariantList& values)
        : m_catalog(catalog), m_dialect(dialect), m_values(values)
    {
    }

    // The entry point for anything that must be a truth value: the top node, the operands of
    // And/Or/Xor, and Not's operand. The node itself gets no type hint.
    QString Condition(const TDAWhereExpressionPtr& e)
    {
        if (!e || !IsConditionNode(*e))
            Refuse(QStringLiteral("条件不是一个条件表达式: %1")
                       .arg(e ? WhereToText(e) : QStringLiteral("null")));
        return Gen(e, TDADataType::datUnknown);
    }

private:
    // The type a literal beside this node takes: a column's, a sub-select's column's.
    TDADataType Hint(const TDAWhereExpressionPtr& e) const
    {
        // Only a field or a sub-select has a type to lend. Constants, parameters and expressions
        // give datUnknown, and the caller falls back to its own hint.
        if (!e)
            return TDADataType::datUnknown;
        if (e->Kind == K::Field) {
            if (const auto c = m_catalog.FindColumn(e->TableName, e->FieldName))
                return c->DataType;
        }
        if (e->Kind == K::SubSelect) {
            if (const TDAWhereCatalog* t = m_catalog.FindTable(e->TableName))
                if (const auto c = t->FindColumn(QString(), e->FieldName))
                    return c->DataType;
        }
        return TDADataType::datUnknown;
    }

    QString Bind(const QVariant& v, TDADataType type = TDADataType::datUnknown)
    {
        m_values.append(v);
        // SQLite takes untyped placeholders.
        if (m_dialect != TDASqlDialect::sdPostgreSQL)
            return QStringLiteral("?");
        // A date is left untyped: PostgreSQL takes the type of the column it is compared with,
        // a timestamp or a date kept as text, and finds no operator for either against the other.
        if (type == TDADataType::datDateTime)
            return QStringLiteral("?");
        // PostgreSQL cannot always infer a parameter's type (? + ?, ? = ?): every one is typed.
        switch (v.typeId()) {
        // Plain's Booleans and integers arrive here as integer variants and are cast to BIGINT.
        // Text falls to TEXT, including dates bound without a datDateTime hint.
        case QMetaType::LongLong:
        case QMetaType::Int:
            return QStringLiteral("CAST(? AS BIGINT)");
        case QMetaType::Double:
            return QStringLiteral("CAST(? AS DOUBLE PRECISION)");
        case QMetaType::QByteArray:
            return QStringLiteral("CAST(? AS BYTEA)");
        default:
            return QStringLiteral("CAST(? AS TEXT)");
        }
    }

    QString Constant(const Variant& value, TDADataType hint)
    {
        // Null and empty values are written as the keyword, never bound, so no value is appended.
        if (rtl::VarIsEmptyOrNull(value))
            return QStringLiteral("NULL");
        // Without a known column type, the value is bound as Plain makes it; blob columns get the
        // plain value too.
        if (hint == TDADataType::datUnknown || hint == TDADataType::datBlob)
            return Bind(Plain(value));
        // Passing the hint lets Bind leave date placeholders untyped on PostgreSQL.
        return Bind(Coerced(value, hint), hint);
    }

    QString Item(const TDAWhereExpressionPtr& e, std::size_t i, TDADataType hint)
    {
        // A missing or null operand is refused, and the error names the node's kind by its number.
        if (i >= e->Items.size() || !e->Items[i])
            Refuse(QStringLiteral("条件不完整: %1").arg(QString::number(int(e->Kind))));
        const auto& item = e->Items[i];
        // Under Not the operand must be a condition; a non-condition goes to Condition only to
        // raise its error.
        const bool needsCondition = e->Kind == K::Unary && e->UnaryOperator == TDAUnaryOperator::duoNot;
        if (needsCondition && !IsConditionNode(*item))
            return Condition(item); // raises
        return Gen(item, hint);
    }

    QString Like(const TDAWhereExpressionPtr& e)
    {
        const auto& left = e->Items.at(0);
        // The column's type is read before generating so that PostgreSQL can decide on a cast.
        const TDADataType leftType = Hint(left);
        QString column = Item(e, 0, TDADataType::datUnknown);
        // Patterns are text: the literal is bound as text whatever the column's type.
        const QString pattern = Item(e, 1, TDADataType::datString);
        if (m_dialect == TDASqlDialect::sdPostgreSQL) {
            // ILIKE needs text on both sides, so a numeric or date column is cast to text. An
            // unknown type, such as an arithmetic expression, is left as written.
            if (leftType != TDADataType::datUnknown && !IsTextType(leftType))
                column = QStringLiteral("CAST(") + column + QStringLiteral(" AS TEXT)");
            return u'(' + column + QStringLiteral(" ILIKE ") + pattern + u')';
        }
        return u'(' + column + QStringLiteral(" LIKE ") + pattern + u')';
    }

    QString SubSelect(const TDAWhereExpression& e)
    {
        // Both the table and its column must be known to the catalog.
        const TDAWhereCatalog* table = m_catalog.FindTable(e.TableName);
        if (!table)
            Refuse(QStringLiteral("条件中的逻辑表不存在: %1").arg(e.TableName));
        const auto column = table->FindColumn(QString(), e.FieldName);
        if (!column)
            Refuse(QStringLiteral("条件中的字段不存在: %1.%2").arg(e.TableName, e.FieldName));
        const TDAWhereSource source = table->SqlSource();
        QString sql =
            QStringLiteral("(SELECT ") + column->SqlExpression + QStringLiteral(" FROM ") + source.From;
        QStringList conditions;
        // The fixed condition's text and values come first, so its placeholders precede the inner
        // condition's in both the text and m_values.
        if (!source.FixedWhere.Sql.isEmpty()) {
            conditions << u'(' + source.FixedWhere.Sql + u')';
            m_values.append(source.FixedWhere.Values);
        }
        if (!e.Items.empty()) {
            // The inner generator resolves names and parameters against the sub-selected table,
            // not the outer one.
            TGenerator inner(*table, m_dialect, m_values);
            conditions << inner.Condition(e.Items[0]);
        }
        // With neither a fixed condition nor a where, the sub-select reads all rows of its source.
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        return sql + u')';
    }

    QString Gen(const TDAWhereExpressionPtr& e, TDADataType hint)
    {
        switch (e->Kind) {
        case K::Field: {
            // The returned SqlExpression is catalog text, so the tree's names only select it and
            // never appear in the SQL themselves.
            const auto c = m_catalog.FindColumn(e->TableName, e->FieldName);
            if (!c)
                Refuse(QStringLiteral("条件中的字段不存在: %1").arg(Qualified(*e)));
            return c->SqlExpression;
        }
        case K::Constant:
            return Constant(e->Value, hint);
        case K::Null:
            return QStringLiteral("NULL");
        case K::Parameter: {
            // A parameter is looked up by name and then bound like a constant with the same hint;
            // a Null parameter value becomes the keyword NULL.
            const auto value = m_catalog.FindParam(e->FieldName);
            if (!value)
                Refuse(QStringLiteral("条件中的参数不存在: :%1").arg(e->FieldName));
            return Constant(*value, hint);
        }
        case K::List: {
            QStringList parts;
            // Every list item takes the hint of In's left side: ID in (1, 2) against a text column
            // binds '1' and '2'.
            for (std::size_t i = 0; i < e->Items.size(); ++i)
                parts << Item(e, i, hint);
            return u'(' + parts.join(QStringLiteral(", ")) + u')';
        }
        case K::SubSelect:
            return SubSelect(*e);
        case K::Between: {
            // Both bounds take the tested value's column type; the value itself gets no hint.
            const TDADataType h = Hint(e->Items.empty() ? nullptr : e->Items[0]);
            const QString value = Item(e, 0, TDADataType::datUnknown);
            const QString low = Item(e, 1, h);
            const QString high = Item(e, 2, h);
            return u'(' + value + QStringLiteral(" BETWEEN ") + low + QStringLiteral(" AND ") + high + u')';
        }
        case K::IsNull:
            return u'(' + Item(e, 0, TDADataType::datUnknown) + QStringLiteral(" IS NULL)");
        case K::Unary:
            if (e->UnaryOperator == TDAUnaryOperator::duoNot)
                return QStringLiteral("(NOT ") + Item(e, 0, TDADataType::datUnknown) + u')';
            // Negation passes the outer hint to its operand, so a literal inside it takes the
            // column type chosen above.
            return QStringLiteral("(-") + Item(e, 0, hint) + u')';
        case K::Binary:
            break;
        }
        const Op op = e->BinaryOperator;
        switch (op) {
        case Op::dboAnd:
        case Op::dboOr:
        case Op::dboXor: {
            // And, Or and Xor need both operands present, and each must be a condition.
            if (e->Items.size() != 2 || !e->Items[0] || !e->Items[1])
                Refuse(QStringLiteral("条件不完整"));
            const QString left = Condition(e->Items[0]);
            const QString right = Condition(e->Items[1]);
            // Xor becomes the two conditions compared with <>, which is true when exactly one of
            // them holds.
            const QString word = op == Op::dboAnd  ? QStringLiteral(" AND ")
                                 : op == Op::dboOr ? QStringLiteral(" OR ")
                                                   : QStringLiteral(" <> ");
            return u'(' + left + word + right + u')';
        }
        case Op::dboLike:
            return Like(e);
        case Op::dboIn:
        case Op::dboNotIn: {
            const auto right = e->Items.size() == 2 ? e->Items[1] : nullptr;
            const TDADataType h = Hint(e->Items.empty() ? nullptr : e->Items[0]);
            const QString value = Item(e, 0, TDADataType::datUnknown);
            QString target;
            // An empty list is answered without SQL IN: In gives a false condition, and not in
            // gives a true one.
            if (right && right->Kind == K::List && right->Items.empty()) // nothing is in an empty list
                return op == Op::dboIn ? QStringLiteral("(1 = 0)") : QStringLiteral("(1 = 1)");
            // Lists and sub-selects already bring their own parentheses; any other right side,
            // such as a parameter, is wrapped, giving x IN (?).
            if (right && (right->Kind == K::List || right->Kind == K::SubSelect))
                target = Item(e, 1, h);
            else
                target = u'(' + Item(e, 1, h) + u')';
            return u'(' + value + (op == Op::dboIn ? QStringLiteral(" IN ") : QStringLiteral(" NOT IN ")) +
                   target + u')';
        }
        default: {
            // Comparisons and arithmetic: a literal takes the type of the column beside it.
            TDADataType leftHint = Hint(e->Items.size() == 2 ? e->Items[1] : nullptr);
            TDADataType rightHint = Hint(e->Items.empty() ? nullptr : e->Items[0]);
            // Without a column opposite, the node's own hint applies: in Price = 3 * 4 the product
            // gets Price's type, so 3 and 4 both bind as doubles.
            if (leftHint == TDADataType::datUnknown)
                leftHint = hint;
            if (rightHint == TDADataType::datUnknown)
                rightHint = hint;
            const QString left = Item(e, 0, leftHint);
            const QString right = Item(e, 1, rightHint);
            return u'(' + left + u' ' + ComparisonSql(op) + u' ' + right + u')';
        }
        }
    }

    const TDAWhereCatalog& m_catalog;
    TDASqlDialect m_dialect;
    QVariantList& m_values;
};

} // namespace

TDABoundSql GenerateWhereSql(const TDAWhereExpressionPtr& expression, const TDAWhereCatalog& catalog,
                             TDASqlDialect dialect)
{
    TDABoundSql out;
    // No tree gives a condition that is always true and binds nothing.
    if (!expression) {
        out.Sql = QStringLiteral("(1 = 1)");
        return out;
    }
    // Depth is checked first because Gen recurses once per level and would otherwise follow an
    // arbitrarily deep tree.
    if (WhereDepth(expression) > WhereMaxDepth)
        Refuse(QStringLiteral("条件层次过深(最多 %1 层)").arg(WhereMaxDepth));
    TGenerator generator(catalog, dialect, out.Values);
    // Condition refuses a tree whose top node is not a truth value.
    out.Sql = generator.Condition(expression);
    return out;
}

TDABoundSql GenerateWhereSql(const TDAWhereClause& clause, const TDAWhereCatalog& catalog,
                             TDASqlDialect dialect)
{
    // A set expression is used first; otherwise the text is parsed, and the result goes through
    // the same generation and checks.
    if (clause.Expression())
        return GenerateWhereSql(clause.Expression(), catalog, dialect);
    return GenerateWhereSql(ParseWhereText(clause.Text()), catalog, dialect);
}

} // namespace da
