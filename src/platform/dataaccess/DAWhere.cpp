#include "platform/dataaccess/DAWhere.h"

namespace da {

QString BinaryOperatorText(TDABinaryOperator op)
{
    static const char* const texts[] = {" And ", " Or ",   " Xor ", " < ", " <= ", " > ", " >= ", " <> ",
                                        " = ",   " Like ", " In ",  " + ", " - ",  " * ", " / ",  " not in "};
    return QString::fromLatin1(texts[int(op)]);
}

namespace {
std::shared_ptr<TDAWhereExpression> Node(TDAWhereExpression::TKind kind)
{
    auto e = std::make_shared<TDAWhereExpression>();
    e->Kind = kind;
    return e;
}
} // namespace

TDAWhereExpressionPtr TDAWhereExpression::NewField(const QString& tableName, const QString& fieldName)
{
    auto e = Node(TKind::Field);
    e->TableName = tableName;
    e->FieldName = fieldName;
    return e;
}

TDAWhereExpressionPtr TDAWhereExpression::NewConstant(const Variant& value, TDADataType dataType)
{
    auto e = Node(TKind::Constant);
    e->Value = value;
    e->DataType = dataType;
    return e;
}

TDAWhereExpressionPtr TDAWhereExpression::NewNull()
{
    return Node(TKind::Null);
}

TDAWhereExpressionPtr TDAWhereExpression::NewParameter(const QString& name)
{
    auto e = Node(TKind::Parameter);
    e->FieldName = name;
    return e;
}

TDAWhereExpressionPtr TDAWhereExpression::NewList(std::vector<TDAWhereExpressionPtr> items)
{
    auto e = Node(TKind::List);
    e->Items = std::move(items);
    return e;
}

TDAWhereExpressionPtr TDAWhereExpression::NewUnary(TDAUnaryOperator op, TDAWhereExpressionPtr operand)
{
    auto e = Node(TKind::Unary);
    e->UnaryOperator = op;
    e->Items.push_back(std::move(operand));
    return e;
}

TDAWhereExpressionPtr TDAWhereExpression::NewBinary(TDABinaryOperator op, TDAWhereExpressionPtr left,
                                                    TDAWhereExpressionPtr right)
{
    auto e = Node(TKind::Binary);
    e->BinaryOperator = op;
    e->Items.push_back(std::move(left));
    e->Items.push_back(std::move(right));
    return e;
}

} // namespace da
