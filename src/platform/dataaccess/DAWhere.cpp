/*
 * Builds immutable where-expression nodes through static factories, and compares two trees for
 * equal structure. Every factory goes through Node, which allocates a shared node and sets only
 * its kind. The factory then fills the fields its kind uses and puts operands into Items in a
 * fixed order, which the SQL generator reads by position. BinaryOperatorText gives each binary
 * operator its spaced text, and SameWhere walks two trees side by side without recursion.
 */
#include "platform/dataaccess/DAWhere.h"

#include <utility>

namespace da {

QString BinaryOperatorText(TDABinaryOperator op)
{
    // The array is indexed by the operator's ordinal, so its entries must stay in the enum's
    // declaration order; for example dboEqual, the ninth enumerator, gives " = ".
    static const char* const texts[] = {" And ", " Or ",   " Xor ", " < ", " <= ", " > ", " >= ", " <> ",
                                        " = ",   " Like ", " In ",  " + ", " - ",  " * ", " / ",  " not in "};
    return QString::fromLatin1(texts[int(op)]);
}

namespace {
// Returned as a mutable shared pointer so the factories can fill in fields before it converts to
// the const TDAWhereExpressionPtr.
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
    // The parameter's name goes into FieldName, which is where SameWhere and the SQL generator
    // read it.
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
    // Unary keeps its single operand at Items[0]; Binary keeps its left and right operands at
    // Items[0] and Items[1].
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

TDAWhereExpressionPtr TDAWhereExpression::NewBetween(TDAWhereExpressionPtr value, TDAWhereExpressionPtr low,
                                                     TDAWhereExpressionPtr high)
{
    auto e = Node(TKind::Between);
    e->Items = {std::move(value), std::move(low), std::move(high)};
    return e;
}

TDAWhereExpressionPtr TDAWhereExpression::NewIsNull(TDAWhereExpressionPtr operand)
{
    auto e = Node(TKind::IsNull);
    e->Items.push_back(std::move(operand));
    return e;
}

TDAWhereExpressionPtr TDAWhereExpression::NewSubSelect(const QString& tableName, const QString& fieldName,
                                                       TDAWhereExpressionPtr where)
{
    auto e = Node(TKind::SubSelect);
    e->TableName = tableName;
    e->FieldName = fieldName;
    // A null where leaves Items empty, which the generator reads as a sub-select without a WHERE.
    if (where)
        e->Items.push_back(std::move(where));
    return e;
}

bool SameWhere(const TDAWhereExpressionPtr& a, const TDAWhereExpressionPtr& b)
{
    // Without recursion: trees may come from outside and be deep.
    std::vector<std::pair<const TDAWhereExpression*, const TDAWhereExpression*>> pending{{a.get(), b.get()}};
    // Pairs are popped from the back. The order of visiting does not change the result, since any
    // differing pair returns false.
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        // Two null pointers match; a null against a node does not.
        if (!x || !y) {
            if (x != y)
                return false;
            continue;
        }
        // Kind and child count are checked first so the loop at the end can pair the children
        // index by index.
        if (x->Kind != y->Kind || x->Items.size() != y->Items.size())
            return false;
        using K = TDAWhereExpression::TKind;
        switch (x->Kind) {
        case K::Field:
        case K::SubSelect:
            if (x->TableName.compare(y->TableName, Qt::CaseInsensitive) != 0)
                return false;
            // Field and SubSelect compare TableName, then share the FieldName check with
            // Parameter, whose name is stored there.
            [[fallthrough]];
        case K::Parameter:
            if (x->FieldName.compare(y->FieldName, Qt::CaseInsensitive) != 0)
                return false;
            break;
        case K::Constant:
            // The variant type is compared too, so an integer 1 and a double 1 differ even when
            // VarSameValue holds.
            if (x->DataType != y->DataType || !rtl::VarSameValue(x->Value, y->Value) ||
                rtl::VarType(x->Value) != rtl::VarType(y->Value))
                return false;
            break;
        case K::Unary:
            if (x->UnaryOperator != y->UnaryOperator)
                return false;
            break;
        case K::Binary:
            if (x->BinaryOperator != y->BinaryOperator)
                return false;
            break;
        // These kinds carry nothing beyond their children, which the loop below queues.
        case K::Null:
        case K::List:
        case K::Between:
        case K::IsNull:
            break;
        }
        for (std::size_t i = 0; i < x->Items.size(); ++i)
            pending.emplace_back(x->Items[i].get(), y->Items[i].get());
    }
    return true;
}

} // namespace da
