#pragma once
// The structured where clause of a remote table: an expression tree over the fields of
// logical tables, constants, lists and parameters. A table's where clause is either such a
// tree or a where text in the one where grammar (docs/protocol.md); the server turns both
// into SQL with bound values, never by pasting text.

#include "platform/dataaccess/DATypes.h"

#include <QString>

#include <memory>
#include <vector>

namespace da {

// The operators in the order and with the texts the client uses for them.
enum class TDABinaryOperator {
    dboAnd,
    dboOr,
    dboXor,
    dboLess,
    dboLessOrEqual,
    dboGreater,
    dboGreaterOrEqual,
    dboNotEqual,
    dboEqual,
    dboLike,
    dboIn,
    dboAddition,
    dboSubtraction,
    dboMultiply,
    dboDivide,
    dboNotIn,
};
enum class TDAUnaryOperator { duoNot, duoMinus };

// " And ", " Or ", ... " not in ".
QString BinaryOperatorText(TDABinaryOperator op);

class TDAWhereExpression;
using TDAWhereExpressionPtr = std::shared_ptr<const TDAWhereExpression>;

// One node of the tree. Nodes are immutable once built and shared between clauses.
// "not like", "not between" and "is not null" are a Not over Like, Between and IsNull;
// "not in" is its own operator, as the client sends it.
class TDAWhereExpression
{
public:
    enum class TKind {
        Field,     // TableName (may be empty) and FieldName
        Constant,  // Value of DataType; a Null Value is the Null constant
        Null,      // the literal Null
        Parameter, // a table parameter by Name
        List,      // Items, the right side of In / not in
        Unary,     // UnaryOperator on Items[0]
        Binary,    // BinaryOperator on Items[0] and Items[1]
        Between,   // Items[0] between Items[1] and Items[2]
        IsNull,    // Items[0] is null ("is not null" is Not over it)
        SubSelect, // select FieldName from the logical table TableName where Items[0] (no Items: no where)
    };

    TKind Kind = TKind::Null;
    QString TableName;
    QString FieldName; // the field, or the parameter's name
    Variant Value;
    TDADataType DataType = TDADataType::datUnknown;
    TDABinaryOperator BinaryOperator = TDABinaryOperator::dboEqual;
    TDAUnaryOperator UnaryOperator = TDAUnaryOperator::duoNot;
    std::vector<TDAWhereExpressionPtr> Items;

    static TDAWhereExpressionPtr NewField(const QString& tableName, const QString& fieldName);
    static TDAWhereExpressionPtr NewConstant(const Variant& value, TDADataType dataType);
    static TDAWhereExpressionPtr NewNull();
    static TDAWhereExpressionPtr NewParameter(const QString& name);
    static TDAWhereExpressionPtr NewList(std::vector<TDAWhereExpressionPtr> items);
    static TDAWhereExpressionPtr NewUnary(TDAUnaryOperator op, TDAWhereExpressionPtr operand);
    static TDAWhereExpressionPtr NewBinary(TDABinaryOperator op, TDAWhereExpressionPtr left,
                                           TDAWhereExpressionPtr right);
    static TDAWhereExpressionPtr NewBetween(TDAWhereExpressionPtr value, TDAWhereExpressionPtr low,
                                            TDAWhereExpressionPtr high);
    static TDAWhereExpressionPtr NewIsNull(TDAWhereExpressionPtr operand);
    // where may be null for a sub-select without a where.
    static TDAWhereExpressionPtr NewSubSelect(const QString& tableName, const QString& fieldName,
                                              TDAWhereExpressionPtr where);
};

// Same shape, names (ignoring ASCII case), operators, types and values.
bool SameWhere(const TDAWhereExpressionPtr& a, const TDAWhereExpressionPtr& b);

// A table's where clause: empty, a tree, or a where text. Setting one form clears the other.
class TDAWhereClause
{
public:
    bool IsEmpty() const { return !m_expression && m_text.isEmpty(); }
    void Clear()
    {
        m_expression.reset();
        m_text.clear();
    }
    const TDAWhereExpressionPtr& Expression() const { return m_expression; }
    void SetExpression(TDAWhereExpressionPtr e)
    {
        m_expression = std::move(e);
        m_text.clear();
    }
    const QString& Text() const { return m_text; }
    void SetText(const QString& text)
    {
        m_text = text;
        m_expression.reset();
    }

private:
    TDAWhereExpressionPtr m_expression;
    QString m_text;
};

} // namespace da
