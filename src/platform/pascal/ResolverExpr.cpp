// Checker: expressions, operators, assignment compatibility and implicit conversions.
#include "platform/pascal/Resolver.h"

namespace pascal {

namespace {
// Type-checks expressions: expr dispatches on the node kind, gives each node a type and an Op the
// interpreter runs, and may replace the node in place through the ExprP reference. Calls collapse
// into their callee, unary plus disappears, negated constants fold, and indexed properties become
// PropGet nodes. assignable judges whether one type may be stored in another. coerce enforces
// that, reports incompatibilities, and either folds constant conversions or wraps the node in a
// Conv. binaryOp splits binary operators into class-test, set-membership, logical, comparison and
// arithmetic handlers, after which specialise picks integer operations with a constant right
// operand. Throughout, m_err is accepted silently so that one error does not cascade into more.
bool isIntOp(TokenKind t)
{
    return t == TokenKind::Plus || t == TokenKind::Minus || t == TokenKind::Star;
}
bool isCompare(TokenKind t)
{
    return t == TokenKind::Eq || t == TokenKind::NotEq || t == TokenKind::Less || t == TokenKind::Greater ||
           t == TokenKind::LessEq || t == TokenKind::GreaterEq;
}
// Char counts as string-like, so a Char and a String can be concatenated and compared.
bool isStringy(const Type* t)
{
    return t->kind == TypeKind::String || t->kind == TypeKind::Char;
}
} // namespace

// Only nodes that address storage qualify. Constants, calls and property reads are not lvalues.
bool Resolver::isLvalue(Expr* e) const
{
    switch (e->op) {
    case Op::Local:
    case Op::Outer:
    case Op::Global:
    case Op::Field:
    case Op::RecField:
    case Op::ListIndex:
    case Op::DynIndex:
    case Op::StrIndex:
    case Op::Deref:
        return true;
    default:
        return false;
    }
}

// Picks the type for mixing two operands, in the order Variant, Float, Currency, Int64, Integer.
// Integer with Double gives Double. When both are Float the left one wins.
Type* Resolver::common(Type* a, Type* b)
{
    if (a->kind == TypeKind::Variant || b->kind == TypeKind::Variant)
        return m_reg.VariantType();
    if (a->kind == TypeKind::Float || b->kind == TypeKind::Float)
        return a->kind == TypeKind::Float ? a : b;
    if (a->kind == TypeKind::Currency || b->kind == TypeKind::Currency)
        return m_reg.CurrencyType();
    // Int64 is recognised by identity, and any other integer pair collapses to Integer.
    if (a == m_reg.Int64Type() || b == m_reg.Int64Type())
        return m_reg.Int64Type();
    return m_reg.IntegerType();
}

bool Resolver::assignable(const Type* from, const Type* to, Expr* e) const
{
    // Missing types, identical types and the error type all pass, so an earlier error is not
    // reported twice.
    if (!from || !to || from == to || from == m_err || to == m_err)
        return true;
    // A bracket constructor is judged by its elements against the target, not by its own type.
    if (e && e->kind == ExprKind::SetCtor) {
        if (to->kind == TypeKind::ArrayOfConst)
            return true;
        if (to->kind == TypeKind::OpenArray || to->kind == TypeKind::DynArray) {
            for (auto& x : e->args)
                if (x->kind == ExprKind::Range || !assignable(x->type, to->elementType, x.get()))
                    return false;
            return true;
        }
        if (to->kind == TypeKind::Set) {
            for (auto& x : e->args) {
                // For a range element, only its lower bound's type is checked.
                const Type* xt = x->kind == ExprKind::Range ? x->left->type : x->type;
                if (!assignable(xt, to->elementType, nullptr))
                    return false;
            }
            return true;
        }
        if (to->kind == TypeKind::Variant)
            return true;
        return false;
    }
    switch (to->kind) {
    case TypeKind::Variant:
        // A Variant accepts anything except records, static arrays and void.
        return from->kind != TypeKind::Record && from->kind != TypeKind::Array &&
               from->kind != TypeKind::Void;
    case TypeKind::Integer:
        // An Integer target rejects floats, so there is no implicit truncation.
        return from->kind == TypeKind::Integer || from->kind == TypeKind::Variant;
    case TypeKind::Float:
        return from->isNumeric() || from->kind == TypeKind::Variant;
    case TypeKind::Currency:
        return from->isNumeric() || from->kind == TypeKind::Variant;
    case TypeKind::String:
        // Nil goes into a String-kind type only when that type is named PChar.
        return isStringy(from) || from->kind == TypeKind::Variant ||
               (from->kind == TypeKind::Nil &&
                to->name.compare(QLatin1String("PChar"), Qt::CaseInsensitive) == 0);
    case TypeKind::Char:
        if (from->kind == TypeKind::Char || from->kind == TypeKind::Variant)
            return true;
        // A constant one-character String, such as 'x' checked against a String hint, still fits a
        // Char.
        return e && e->op == Op::Const && e->constValue.kind == ValueKind::Str &&
               e->constValue.Str().size() == 1;
    case TypeKind::Boolean:
        return from->kind == TypeKind::Boolean || from->kind == TypeKind::Variant;
    case TypeKind::Enum:
        // Enums are compatible only when they share the same member list object.
        return (from->kind == TypeKind::Enum && from->members == to->members) ||
               from->kind == TypeKind::Variant;
    case TypeKind::Set:
        // Set element kinds must agree, and enum sets need the same members. A set with no element
        // type, like the empty set, matches on that side.
        return from->kind == TypeKind::Set &&
               (!from->elementType || !to->elementType || from->elementType->kind == to->elementType->kind) &&
               (!from->elementType || from->elementType->kind != TypeKind::Enum ||
                from->elementType->members == to->elementType->members);
    case TypeKind::Class:
        if (from->kind == TypeKind::Nil || from->kind == TypeKind::Variant)
            return true;
        // Only upcasts are implicit: the source class must inherit from the target.
        return from->kind == TypeKind::Class && from->cls->inheritsFrom(to->cls);
    case TypeKind::Interface:
        if (from->kind == TypeKind::Nil || from->kind == TypeKind::Variant)
            return true;
        if (from->kind == TypeKind::Interface)
            return from->cls->inheritsFrom(to->cls);
        if (from->kind == TypeKind::Class) {
            if (from->cls->isHost)
                return true; // host objects may implement any interface
            // Looks for the interface among those declared by the class or any ancestor, including
            // interfaces derived from the target.
            for (auto* c = from->cls; c; c = c->parent)
                for (auto* i : c->interfaces)
                    if (i->inheritsFrom(to->cls))
                        return true;
        }
        return false;
    case TypeKind::ClassRef:
        if (from->kind == TypeKind::Nil)
            return true;
        return from->kind == TypeKind::ClassRef && from->cls->inheritsFrom(to->cls);
    case TypeKind::Pointer: // @Routine is an untyped pointer too
        return from->kind == TypeKind::Pointer || from->kind == TypeKind::Nil ||
               from->kind == TypeKind::Class || from->kind == TypeKind::Variant ||
               from->kind == TypeKind::Proc;
    case TypeKind::Proc: {
        if (from->kind == TypeKind::Nil)
            return true;
        if (from->kind != TypeKind::Proc || !from->signature || !to->signature)
            return false;
        const Signature& a = *from->signature;
        const Signature& b = *to->signature;
        // Procedural types match on the of-object flag, parameter count, whether a result exists,
        // and each parameter's by-reference mode. Parameter and result types themselves are not
        // compared.
        if (a.ofObject != b.ofObject || a.params.size() != b.params.size() ||
            (a.result == nullptr) != (b.result == nullptr))
            return false;
        for (size_t i = 0; i < a.params.size(); ++i)
            if (a.params[i].byRef() != b.params[i].byRef())
                return false;
        return true;
    }
    case TypeKind::OpenArray:
        // The elements must be the same type, or of the same kind other than record or class.
        if (from->kind == TypeKind::Array || from->kind == TypeKind::DynArray ||
            from->kind == TypeKind::OpenArray)
            return from->elementType == to->elementType ||
                   (from->elementType && to->elementType &&
                    from->elementType->kind == to->elementType->kind &&
                    from->elementType->kind != TypeKind::Record &&
                    from->elementType->kind != TypeKind::Class);
        return false;
    case TypeKind::DynArray:
        if (from->kind == TypeKind::Nil || from->kind == TypeKind::Variant)
            return true;
        if (from->kind == TypeKind::DynArray || from->kind == TypeKind::OpenArray)
            return from->elementType == to->elementType ||
                   (from->elementType && to->elementType &&
                    from->elementType->kind == to->elementType->kind &&
                    from->elementType->kind != TypeKind::Record &&
                    from->elementType->kind != TypeKind::Class);
        return false;
    case TypeKind::ArrayOfConst:
        return from->kind == TypeKind::ArrayOfConst || from->kind == TypeKind::OpenArray ||
               from->kind == TypeKind::DynArray;
    case TypeKind::Record:
    case TypeKind::Array:
        // Two distinct record or array types count as the same when they have a non-empty common
        // name and equal field counts.
        return from == to || (from->kind == to->kind && from->name == to->name && !from->name.isEmpty() &&
                              from->fields.size() == to->fields.size());
    default:
        return false;
    }
}

// The Conv node keeps the source type in castType and the target in type, and takes the original
// node as its left child in place.
void Resolver::wrapConv(ExprP& e, Type* to)
{
    auto c = std::make_unique<Expr>(ExprKind::Unary, e->line, e->col);
    c->op = Op::Conv;
    c->castType = e->type;
    c->type = to;
    c->left = std::move(e);
    c->resolved = true;
    e = std::move(c);
}

// Returns false only for incompatible types, after reporting the error. All other paths adjust e
// and return true.
bool Resolver::coerce(ExprP& e, Type* to, const QString& context)
{
    Type* from = e->type;
    if (!to || from == m_err || to == m_err)
        return true;
    if (!assignable(from, to, e.get())) {
        error(e.get(), QStringLiteral("Incompatible types: '%1' and '%2'").arg(TypeName(to), TypeName(from)));
        return false;
    }
    // An unconverted bracket constructor is retyped to fit the target. A Set target keeps SetCtor
    // with its elements coerced to the element type. A Variant target gets a dynamic array of
    // Variant. Array targets become ArrayCtor.
    if (e->kind == ExprKind::SetCtor && e->op != Op::Const) {
        if (to->kind == TypeKind::Set) {
            for (auto& x : e->args) {
                if (x->kind == ExprKind::Range) {
                    coerce(x->left, to->elementType);
                    coerce(x->right, to->elementType);
                } else {
                    coerce(x, to->elementType);
                }
            }
            e->op = Op::SetCtor;
            e->type = to;
            return true;
        }
        if (to->kind == TypeKind::Variant) {
            e->op = Op::ArrayCtor;
            e->type = arrayOf(m_reg.VariantType(), TypeKind::DynArray);
            return true;
        }
        e->op = Op::ArrayCtor;
        Type* elem = to->kind == TypeKind::ArrayOfConst ? m_reg.VariantType() : to->elementType;
        for (auto& x : e->args)
            coerce(x, elem);
        // An open or dynamic array target yields a dynamic array of its element type. Array of
        // const keeps its own type.
        e->type = to->kind == TypeKind::ArrayOfConst ? to : arrayOf(to->elementType, TypeKind::DynArray);
        return true;
    }
    if (from == to)
        return true;
    const TypeKind f = from->kind, t = to->kind;
    bool conv = false;
    // Decides whether a run-time conversion is needed. Integer to an Integer-kind type, such as
    // Int64, needs none because the kinds agree.
    if (t == TypeKind::Float && (f == TypeKind::Integer || f == TypeKind::Currency || f == TypeKind::Variant))
        conv = true;
    else if (t == TypeKind::Currency && f != TypeKind::Currency)
        conv = true;
    else if (t == TypeKind::String && f != TypeKind::String)
        conv = true;
    else if (t == TypeKind::Char && f != TypeKind::Char)
        conv = true;
    else if (f == TypeKind::Variant && t != TypeKind::Variant)
        conv = true;
    else if (t == TypeKind::Variant && f == TypeKind::Char)
        conv = true; // a Variant holds a character as a string
    if (conv) {
        // Non-Variant constants are folded instead of wrapped. Integer 3 to Currency becomes 30000
        // (scaled by 10000), and Currency 25000 to Float becomes 2.5.
        if (e->op == Op::Const && e->constValue.kind != ValueKind::Empty && f != TypeKind::Variant) {
            // fold constant conversions
            Value v = e->constValue;
            if (t == TypeKind::Float && v.kind == ValueKind::Int)
                v = Value::Real(double(v.intValue));
            else if (t == TypeKind::Float && v.kind == ValueKind::Cur)
                v = Value::Real(double(v.intValue) / 10000.0);
            else if (t == TypeKind::Currency && v.kind == ValueKind::Int)
                v = Value::Currency(v.intValue * 10000);
            else if (t == TypeKind::String && v.kind == ValueKind::Char)
                v = Value::String(QString(QChar(char16_t(v.intValue))));
            else if (t == TypeKind::Char && v.kind == ValueKind::Str)
                v = Value::Char(v.Str().at(0).unicode());
            else if (t == TypeKind::Variant && v.kind == ValueKind::Char)
                v = Value::String(QString(QChar(char16_t(v.intValue))));
            else {
                // Constant pairs with no folding rule still get a run-time Conv.
                wrapConv(e, to);
                return true;
            }
            e->constValue = v;
            e->type = to;
            return true;
        }
        wrapConv(e, to);
    }
    return true;
}

ExprP Resolver::selfExpr(int line, int col)
{
    auto s = std::make_unique<Expr>(ExprKind::Name, line, col);
    s->name = QStringLiteral("Self");
    s->op = Op::Local;
    // With no current routine, slot 0 is used. In a class method Self has the class reference
    // type.
    s->slot = m_ctx.routine ? m_ctx.routine->selfSlot : 0;
    s->level = 0;
    s->type = m_ctx.classMethod ? m_ctx.selfClass->refType : m_ctx.selfClass->type;
    s->resolved = true;
    // Self of an enclosing method seen from a nested routine
    if (m_ctx.routine && m_ctx.routine->selfSlot < 0) {
        // A nested routine without its own Self walks up its parents, counting levels, and reads
        // Self as an Outer variable. A procedure nested directly in a method finds it at up = 1.
        int up = 0;
        for (Routine* r = m_ctx.routine; r; r = r->parent, ++up)
            if (r->selfSlot >= 0) {
                s->op = Op::Outer;
                s->level = up;
                s->slot = r->selfSlot;
                break;
            }
    }
    return s;
}

// Builds a read of the hidden variable that holds the object of a with statement.
ExprP Resolver::withObjExpr(const Scope& sc, int line, int col)
{
    auto s = std::make_unique<Expr>(ExprKind::Name, line, col);
    s->resolved = true;
    s->type = sc.withType;
    s->slot = sc.withSlot;
    if (sc.withGlobal) {
        s->op = Op::Global;
    } else if (sc.withLevel == m_ctx.level) {
        s->op = Op::Local;
    } else {
        s->op = Op::Outer;
        // Level is the distance from the current routine. A with declared two levels out gives
        // level 2.
        s->level = m_ctx.level - sc.withLevel;
    }
    return s;
}

Type* Resolver::expr(ExprP& e, Type* expected)
{
    // Re-checking an already resolved node returns its stored type unchanged.
    if (e->resolved)
        return e->type;
    e->resolved = true;
    Type* t = m_err;
    switch (e->kind) {
    case ExprKind::IntLit:
        e->op = Op::Const;
        // Literals outside the 32-bit range are typed Int64, e.g. 3000000000.
        t = (e->constValue.intValue > INT32_MAX || e->constValue.intValue < INT32_MIN) ? m_reg.Int64Type()
                                                                                       : m_reg.IntegerType();
        break;
    case ExprKind::FloatLit:
        e->op = Op::Const;
        t = m_reg.DoubleType();
        break;
    case ExprKind::StrLit:
        e->op = Op::Const;
        // A one-character literal is a Char unless a String is expected.
        if (e->name.size() == 1 && !(expected && expected->kind == TypeKind::String)) {
            e->constValue = Value::Char(e->name.at(0).unicode());
            t = m_reg.CharType();
        } else {
            e->constValue = Value::String(e->name);
            t = m_reg.StringType();
        }
        break;
    case ExprKind::Nil:
        e->op = Op::Const;
        e->constValue = Value::Nil();
        t = m_reg.NilType();
        break;
    case ExprKind::Name:
    case ExprKind::Member:
        // designator receives an unresolved node, and the flag is restored afterwards.
        e->resolved = false;
        t = designator(e, nullptr, false, expected);
        e->resolved = true;
        e->type = t;
        return t;
    case ExprKind::Call: {
        // The Call node is taken apart. For a name or member callee, designator gets the arguments
        // and its node replaces the call.
        std::vector<ExprP> args = std::move(e->args);
        ExprP callee = std::move(e->left);
        const int l = e->line, c = e->col;
        if (callee->kind == ExprKind::Name || callee->kind == ExprKind::Member) {
            t = designator(callee, &args, true, expected);
            e = std::move(callee);
        } else if (callee->kind == ExprKind::Inherited) {
            callee->args = std::move(args);
            callee->hasArgs = true;
            e = std::move(callee);
            t = inherited(e);
        } else {
            // Any other callee is evaluated, and only a procedural-type value is called through a
            // new Call node.
            Type* ct = expr(callee, nullptr);
            if (ct->kind == TypeKind::Proc) {
                auto call = std::make_unique<Expr>(ExprKind::Call, l, c);
                call->left = std::move(callee);
                call->args = std::move(args);
                t = procCall(call, ct);
                e = std::move(call);
            } else {
                // No message when the callee already failed.
                if (ct != m_err)
                    error(l, c, QStringLiteral("Method, function or procedure expected"));
                e = std::move(callee);
                t = m_err;
            }
        }
        e->resolved = true;
        e->type = t;
        return t;
    }
    case ExprKind::Index:
        t = index(e);
        break;
    case ExprKind::Unary:
        t = unary(e);
        break;
    case ExprKind::Binary:
        t = binary(e);
        break;
    case ExprKind::SetCtor:
        t = setCtor(e, expected);
        break;
    case ExprKind::Range:
        error(e.get(), QStringLiteral("Range is only allowed in sets and case labels"));
        break;
    case ExprKind::InitList:
    case ExprKind::InitField:
        error(e.get(), QStringLiteral("Initialisers are only allowed for typed constants and variables"));
        break;
    case ExprKind::Inherited:
        t = inherited(e);
        break;
    case ExprKind::AddrOf: {
        ExprP inner = std::move(e->left);
        if (inner->kind == ExprKind::Name || inner->kind == ExprKind::Member) {
            // @Name is resolved by designator with the address flag set, and the AddrOf node
            // itself is dropped.
            t = designator(inner, nullptr, false, expected, true);
            e = std::move(inner);
            e->resolved = true;
            e->type = t;
            return t;
        }
        error(e.get(), QStringLiteral("Pointers to variables are not supported"));
        break;
    }
    case ExprKind::Deref:
        error(e.get(), QStringLiteral("Pointer dereference is not supported"));
        break;
    }
    e->type = t;
    return t;
}

Type* Resolver::unary(ExprP& e)
{
    Type* t = expr(e->left);
    if (t == m_err)
        return m_err;
    // not applies to Booleans, to integers bitwise, and to Variants, and keeps the operand type.
    if (e->operatorToken == TokenKind::KwNot) {
        if (t->kind == TypeKind::Boolean || t->kind == TypeKind::Integer || t->kind == TypeKind::Variant) {
            e->op = Op::Not;
            return t;
        }
    } else if (e->operatorToken == TokenKind::Minus) {
        if (t->isNumeric() || t->kind == TypeKind::Variant) {
            e->op = Op::Neg;
            // Negated Int or Float constants fold into one constant of the same type, so -5
            // becomes a single constant node.
            if (e->left->op == Op::Const && (e->left->constValue.kind == ValueKind::Int ||
                                             e->left->constValue.kind == ValueKind::Float)) {
                Value v = e->left->constValue;
                if (v.kind == ValueKind::Int)
                    v.intValue = -v.intValue;
                else
                    v.floatValue = -v.floatValue;
                e = makeConst(v, t, e->line, e->col);
            }
            return t;
        }
    } else if (e->operatorToken == TokenKind::Plus) {
        if (t->isNumeric() || t->kind == TypeKind::Variant) {
            // Unary plus on a number disappears, and its operand takes its place.
            ExprP inner = std::move(e->left);
            e = std::move(inner);
            return t;
        }
    }
    error(e.get(), QStringLiteral("Operator not applicable to this operand type"));
    return m_err;
}

namespace {
// Integer operations whose right operand is a constant get their own operation: one tree
// level less in the hottest loops.
void specialise(Expr* e)
{
    // wrap32 marks a 4-byte Integer result.
    e->wrap32 = e->type && e->type->kind == TypeKind::Integer && e->type->size == 4;
    // Only Int, Char or Bool constants on the right qualify.
    if (!e->right || e->right->op != Op::Const ||
        (e->right->constValue.kind != ValueKind::Int && e->right->constValue.kind != ValueKind::Char &&
         e->right->constValue.kind != ValueKind::Bool))
        return;
    const std::int64_t k = e->right->constValue.intValue;
    Op op = e->op;
    switch (e->op) {
    case Op::IntAdd:
        op = Op::IntAddK;
        break;
    case Op::IntSub:
        op = Op::IntSubK;
        break;
    case Op::IntMul:
        op = Op::IntMulK;
        break;
    case Op::IntLt:
        op = Op::IntLtK;
        break;
    case Op::IntLe:
        op = Op::IntLeK;
        break;
    case Op::IntGt:
        op = Op::IntGtK;
        break;
    case Op::IntGe:
        op = Op::IntGeK;
        break;
    case Op::IntEq:
        op = Op::IntEqK;
        break;
    case Op::IntNe:
        op = Op::IntNeK;
        break;
    case Op::IntDiv:
        // A constant divisor of 0 or -1, or a left operand that is not Integer kind, keeps the
        // general operation.
        if (k != 0 && k != -1 && e->left->type->kind == TypeKind::Integer)
            op = Op::IntDivK;
        break;
    case Op::IntMod:
        if (k != 0 && k != -1 && e->left->type->kind == TypeKind::Integer)
            op = Op::IntModK;
        break;
    default:
        break;
    }
    if (op != e->op) {
        e->op = op;
        // The right operand's constant is copied into the node for the specialised operation.
        e->constValue = Value::Integer(k);
    }
}
} // namespace

Type* Resolver::binary(ExprP& e)
{
    Type* t = binaryOp(e);
    if (t != m_err && e->kind == ExprKind::Binary) {
        // The type must be stored first because specialise reads it for wrap32.
        e->type = t;
        specialise(e.get());
    }
    return t;
}

Type* Resolver::binaryOp(ExprP& e)
{
    const TokenKind op = e->operatorToken;
    if (op == TokenKind::KwIs || op == TokenKind::KwAs)
        return classTestOp(e);
    Type* lt = expr(e->left);
    // The left type serves as a hint for String or Set operands, so a one-character literal stays
    // a String and a bracket constructor takes the set type.
    Type* rt = expr(e->right, (lt->kind == TypeKind::String || lt->kind == TypeKind::Set) ? lt : nullptr);
    // A constructor on the left is coerced once the right side's set type is known.
    if (e->left->kind == ExprKind::SetCtor && rt->kind == TypeKind::Set)
        coerce(e->left, rt);
    if (lt == m_err || rt == m_err)
        return m_err;
    const bool variant = lt->kind == TypeKind::Variant || rt->kind == TypeKind::Variant;
    if (op == TokenKind::KwIn)
        return setMemberOp(e, lt, rt, variant);
    // castType records the left operand type for the generic operations.
    e->castType = lt;
    if (op == TokenKind::KwAnd || op == TokenKind::KwOr || op == TokenKind::KwXor)
        return logicalOp(e, lt, rt, variant);
    if (isCompare(op))
        return compareOp(e, lt, rt, variant);
    return arithOp(e, lt, rt, variant);
}

Type* Resolver::badOperands(const ExprP& e)
{
    error(e.get(), QStringLiteral("Operator not applicable to this operand type"));
    return m_err;
}

// `is` and `as`: the right operand names a class, which the node keeps instead of an expression.
Type* Resolver::classTestOp(ExprP& e)
{
    const TokenKind op = e->operatorToken;
    Type* lt = expr(e->left);
    Type* ct = nullptr;
    // Only a plain type name is accepted on the right.
    if (e->right->kind == ExprKind::Name)
        ct = typeOfName(e->right->name);
    if (!ct || (ct->kind != TypeKind::Class && ct->kind != TypeKind::Interface)) {
        error(e->right.get(), QStringLiteral("Class type required"));
        return m_err;
    }
    if (lt != m_err && !lt->isObjectLike() && lt->kind != TypeKind::Variant && lt->kind != TypeKind::Nil) {
        error(e->left.get(), QStringLiteral("Operator not applicable to this operand type"));
        return m_err;
    }
    e->cls = ct->cls;
    // The class is kept in e->cls and the right operand node is freed.
    e->right.reset();
    e->op = op == TokenKind::KwIs ? Op::Is : Op::As;
    // is yields Boolean, and as yields the named class or interface type.
    return op == TokenKind::KwIs ? m_reg.BooleanType() : ct;
}

Type* Resolver::setMemberOp(ExprP& e, Type* lt, Type* rt, bool variant)
{
    if (rt->kind != TypeKind::Set && !variant)
        return badOperands(e);
    if (!lt->isOrdinal() && !variant)
        return badOperands(e);
    // A constructor on the right becomes a set of the left operand's type, so its elements are
    // coerced to it.
    if (e->right->kind == ExprKind::SetCtor && e->right->op != Op::SetCtor && rt->kind == TypeKind::Set) {
        Type* st = setOf(lt);
        coerce(e->right, st);
    }
    e->op = Op::In;
    return m_reg.BooleanType();
}

// and/or on Booleans short-circuit; xor and the bitwise forms go through the generic operation.
Type* Resolver::logicalOp(ExprP& e, Type* lt, Type* rt, bool variant)
{
    const TokenKind op = e->operatorToken;
    if (lt->kind == TypeKind::Boolean && rt->kind == TypeKind::Boolean) {
        // xor on Booleans uses the generic operation.
        e->op = op == TokenKind::KwAnd ? Op::AndThen : op == TokenKind::KwOr ? Op::OrElse : Op::Arith;
        return m_reg.BooleanType();
    }
    if ((lt->kind == TypeKind::Integer && rt->kind == TypeKind::Integer) || variant) {
        e->op = Op::Arith;
        // Integer bitwise results take the common integer type.
        return variant ? m_reg.VariantType() : common(lt, rt);
    }
    return badOperands(e);
}

Type* Resolver::compareOp(ExprP& e, Type* lt, Type* rt, bool variant)
{
    const TokenKind op = e->operatorToken;
    // Generic comparison by default. Variant comparisons yield Boolean without further checks.
    e->op = Op::Arith;
    if (variant)
        return m_reg.BooleanType();
    if (lt->isOrdinal() && rt->isOrdinal()) {
        // Ordinal kinds must agree, except a Char on the left with a String on the right. Enums
        // need the same member list.
        if (lt->kind != rt->kind && !(lt->kind == TypeKind::Char && rt->kind == TypeKind::String))
            return badOperands(e);
        if (lt->kind == TypeKind::Enum && lt->members != rt->members)
            return badOperands(e);
        // isCompare limits the tokens to six, so the default case is >=.
        switch (op) {
        case TokenKind::Eq:
            e->op = Op::IntEq;
            break;
        case TokenKind::NotEq:
            e->op = Op::IntNe;
            break;
        case TokenKind::Less:
            e->op = Op::IntLt;
            break;
        case TokenKind::LessEq:
            e->op = Op::IntLe;
            break;
        case TokenKind::Greater:
            e->op = Op::IntGt;
            break;
        default:
            e->op = Op::IntGe;
            break;
        }
        return m_reg.BooleanType();
    }
    // Mixed numerics are coerced to their common type. Integer < Double converts the left side to
    // Double.
    if (lt->isNumeric() && rt->isNumeric()) {
        Type* c = common(lt, rt);
        coerce(e->left, c);
        coerce(e->right, c);
        return m_reg.BooleanType();
    }
    if (isStringy(lt) && isStringy(rt)) {
        coerce(e->left, m_reg.StringType());
        coerce(e->right, m_reg.StringType());
        return m_reg.BooleanType();
    }
    // Sets compare with =, <>, <= and >=. Strict < and > are rejected.
    if (lt->kind == TypeKind::Set && rt->kind == TypeKind::Set && op != TokenKind::Less &&
        op != TokenKind::Greater)
        return m_reg.BooleanType();
    auto isRef = [](const Type* t) {
        return t->isObjectLike() || t->kind == TypeKind::Nil || t->kind == TypeKind::ClassRef ||
               t->kind == TypeKind::Pointer || t->kind == TypeKind::Proc;
    };
    const bool equality = op == TokenKind::Eq || op == TokenKind::NotEq;
    // References, pointers and procedural values allow only = and <>.
    if (isRef(lt) && isRef(rt) && equality)
        return m_reg.BooleanType();
    if (lt->kind == TypeKind::DynArray && rt->kind == TypeKind::Nil && equality)
        return m_reg.BooleanType();
    return badOperands(e);
}

Type* Resolver::arithOp(ExprP& e, Type* lt, Type* rt, bool variant)
{
    const TokenKind op = e->operatorToken;
    if (variant) {
        e->op = Op::Arith;
        return m_reg.VariantType();
    }
    if (lt->kind == TypeKind::Set && rt->kind == TypeKind::Set &&
        (op == TokenKind::Plus || op == TokenKind::Minus || op == TokenKind::Star)) {
        e->op = Op::Arith;
        // The result takes whichever side has an element type, since an empty set literal has
        // none.
        return lt->elementType ? lt : rt;
    }
    if (op == TokenKind::Plus && isStringy(lt) && isStringy(rt)) {
        e->op = Op::Arith;
        return m_reg.StringType();
    }
    if (!lt->isNumeric() || !rt->isNumeric())
        return badOperands(e);
    // div, mod, shl and shr need integers. shl and shr stay generic.
    if (op == TokenKind::KwDiv || op == TokenKind::KwMod || op == TokenKind::KwShl ||
        op == TokenKind::KwShr) {
        if (lt->kind != TypeKind::Integer || rt->kind != TypeKind::Integer)
            return badOperands(e);
        e->op = op == TokenKind::KwDiv ? Op::IntDiv : op == TokenKind::KwMod ? Op::IntMod : Op::Arith;
        return common(lt, rt);
    }
    // / always yields a floating type. Integer / Integer coerces both sides to Double, so 7 / 2
    // gives 3.5.
    if (op == TokenKind::Slash) {
        Type* c = common(lt, rt);
        if (c->kind == TypeKind::Integer)
            c = m_reg.DoubleType();
        coerce(e->left, c);
        coerce(e->right, c);
        e->op = Op::Arith;
        return c;
    }
    // Integer +, - and * skip coercion. Integer + Int64 is typed Int64 by common.
    if (lt->kind == TypeKind::Integer && rt->kind == TypeKind::Integer && isIntOp(op)) {
        e->op = op == TokenKind::Plus ? Op::IntAdd : op == TokenKind::Minus ? Op::IntSub : Op::IntMul;
        return common(lt, rt);
    }
    Type* c = common(lt, rt);
    if (c->kind == TypeKind::Currency && op == TokenKind::Star &&
        (lt->kind == TypeKind::Integer || rt->kind == TypeKind::Integer)) {
        e->op = Op::Arith; // currency times integer stays exact
        return c;
    }
    // Remaining mixes are coerced to the common type, e.g. Integer * Double converts the left to
    // Double.
    coerce(e->left, c);
    coerce(e->right, c);
    e->op = Op::Arith;
    return c;
}

Type* Resolver::setCtor(ExprP& e, Type* expected)
{
    // Only set and array expectations provide a hint for the element literals.
    Type* elemHint = nullptr;
    if (expected && expected->kind == TypeKind::Set)
        elemHint = expected->elementType;
    else if (expected && (expected->kind == TypeKind::OpenArray || expected->kind == TypeKind::DynArray))
        elemHint = expected->elementType;
    Type* first = nullptr;
    bool ordinal = true;
    for (auto& x : e->args) {
        // A range is marked resolved directly because expr rejects Range nodes. It takes the type
        // of its lower bound.
        if (x->kind == ExprKind::Range) {
            x->resolved = true;
            Type* a = expr(x->left, elemHint);
            expr(x->right, elemHint);
            x->type = a;
            if (!first)
                first = a;
            ordinal = ordinal && a->isOrdinal();
        } else {
            Type* a = expr(x, elemHint);
            if (!first)
                first = a;
            // Error elements do not turn the constructor into an array.
            ordinal = ordinal && (a->isOrdinal() || a == m_err);
        }
    }
    // With a collection expected, the constructor is typed as a set of its first element when all
    // elements are ordinal, and coerce then converts it to the target.
    if (expected && (expected->kind == TypeKind::Set || expected->kind == TypeKind::OpenArray ||
                     expected->kind == TypeKind::DynArray || expected->kind == TypeKind::ArrayOfConst)) {
        e->type = expected;
        e->op = Op::None;
        e->type = first && ordinal ? setOf(first) : expected;
        if (coerce(e, expected))
            return e->type;
        return m_err;
    }
    // With no expectation, all-ordinal elements make a set. An empty [] stays ordinal and gets
    // setOf(nullptr), the element-less set. Otherwise it is a dynamic array of the first element's
    // type.
    e->op = ordinal ? Op::SetCtor : Op::ArrayCtor;
    if (ordinal)
        return setOf(first);
    return arrayOf(first ? first : m_reg.VariantType(), TypeKind::DynArray);
}

Type* Resolver::index(ExprP& e)
{
    Type* t;
    if (e->left->kind == ExprKind::Name || e->left->kind == ExprKind::Member) {
        // designator is called with its final flag set because an index follows.
        t = designator(e->left, nullptr, false, nullptr, false, true);
        e->left->resolved = true;
        e->left->type = t;
    } else {
        t = expr(e->left);
    }
    if (t == m_err)
        return m_err;
    // indexed property: obj.Items[i]
    if (e->left->op == Op::PropGet && e->left->prop && !e->left->prop->index.empty() &&
        e->left->args.empty()) {
        ExprP p = std::move(e->left);
        PropertyInfo* pi = p->prop;
        // The index count must equal the property's parameter count exactly.
        if (e->args.size() != pi->index.size()) {
            error(e.get(), QStringLiteral("Wrong number of indexes for property '%1'").arg(pi->name));
            return m_err;
        }
        for (size_t i = 0; i < e->args.size(); ++i) {
            expr(e->args[i], pi->index[i].type);
            coerce(e->args[i], pi->index[i].type);
        }
        // The arguments move into the PropGet node, which replaces the Index node.
        p->args = std::move(e->args);
        e = std::move(p);
        return e->type;
    }
    // Several indexes are split into a chain of single Index nodes, so a[1, 2] becomes
    // Index(Index(a, 1), 2).
    ExprP cur = std::move(e->left);
    Type* ct = t;
    std::vector<ExprP> args = std::move(e->args);
    const int line = e->line, col = e->col;
    for (size_t i = 0; i < args.size(); ++i) {
        auto n = std::make_unique<Expr>(ExprKind::Index, line, col);
        n->resolved = true;
        // A class with a default property turns obj[i] into a PropGet that consumes as many
        // arguments as the property has indexes.
        if (ct->kind == TypeKind::Class && ct->cls->findDefaultProperty()) {
            PropertyInfo* pi = ct->cls->findDefaultProperty();
            n->op = Op::PropGet;
            n->prop = pi;
            n->left = std::move(cur);
            size_t k = 0;
            for (; k < pi->index.size() && i < args.size(); ++k, ++i) {
                expr(args[i], pi->index[k].type);
                coerce(args[i], pi->index[k].type);
                n->args.push_back(std::move(args[i]));
            }
            // The inner loop moved i past the consumed arguments, so one step back cancels the
            // outer loop's increment.
            --i;
            if (k != pi->index.size()) {
                error(line, col, QStringLiteral("Not enough parameters"));
                return m_err;
            }
            n->type = pi->type;
        } else {
            Type* it = expr(args[i]);
            if (it == m_err)
                return m_err;
            if (ct->kind == TypeKind::String) {
                // A String index is coerced to Integer and yields a Char.
                coerce(args[i], m_reg.IntegerType());
                n->op = Op::StrIndex;
                n->type = m_reg.CharType();
            } else if (ct->kind == TypeKind::Array) {
                // Static arrays take any ordinal index without coercion, and castType keeps the
                // array type.
                if (!it->isOrdinal())
                    error(args[i].get(), QStringLiteral("Ordinal type required"));
                n->op = Op::ListIndex;
                n->castType = ct;
                n->type = ct->elementType;
            } else if (ct->kind == TypeKind::DynArray || ct->kind == TypeKind::OpenArray ||
                       ct->kind == TypeKind::ArrayOfConst) {
                coerce(args[i], m_reg.IntegerType());
                n->op = Op::DynIndex;
                // Elements of array of const are read as Variant.
                n->type = ct->kind == TypeKind::ArrayOfConst ? m_reg.VariantType() : ct->elementType;
            } else if (ct->kind == TypeKind::Variant) {
                coerce(args[i], m_reg.IntegerType());
                n->op = Op::VariantIndex;
                n->type = m_reg.VariantType();
            } else {
                error(line, col, QStringLiteral("Array type required"));
                return m_err;
            }
            n->left = std::move(cur);
            n->right = std::move(args[i]);
        }
        cur = std::move(n);
        // The next index applies to the element type just produced.
        ct = cur->type;
    }
    e = std::move(cur);
    return ct;
}

} // namespace pascal
