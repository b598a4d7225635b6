// Checker: declarations (constants, types, variables, routines) and the module as a whole.
#include "platform/pascal/Resolver.h"

#include "platform/pascal/Interp.h"

#include <algorithm>

namespace pascal {

// Every symbol key is folded to lower case here, which makes all identifier look-ups
// case-insensitive, as in Pascal.
QString lower(const QString& s)
{
    return s.toLower();
}

Resolver::Resolver(Registry& reg, ProgramData& data, Interp& interp, std::vector<CompileError>& errors,
                   QString module)
    : m_reg(reg), m_d(data), m_interp(interp), m_errors(errors), m_module(std::move(module))
{
    // Shared error type. Each failed resolution returns this one Type, and callers compare against
    // it to stop, so a single mistake does not produce a chain of follow-on messages.
    m_err = newType(TypeKind::Void, QStringLiteral("<error>"));
}

void Resolver::error(int line, int col, const QString& msg)
{
    // Stops collecting after 500 errors, so a badly broken source cannot fill the list without
    // limit.
    if (m_errors.size() >= 500)
        return;
    // Drops an exact repeat: same line, column and text. An expression that is checked twice then
    // reports once.
    for (auto& e : m_errors) // one message per place
        if (e.line == line && e.col == col && e.message == msg)
            return;
    m_errors.push_back({m_module, line, col, msg});
}

Type* Resolver::newType(TypeKind k, const QString& name)
{
    // The ProgramData owns every type the checker makes. The vector holds unique_ptrs, so the
    // Type* handed out stays valid when the vector grows.
    m_d.types.push_back(std::make_unique<Type>());
    Type* t = m_d.types.back().get();
    t->kind = k;
    t->name = name;
    return t;
}

// Adds the symbol to the innermost scope, or to the program globals when no scope is open. Two
// routine symbols under one name merge into a single overload set. Any other clash reports
// "redeclared" and keeps the first symbol.
void Resolver::addSym(const QString& name, Symbol s, int line, int col)
{
    const QString key = lower(name);
    SymbolTable& table = m_scopes.empty() ? m_d.globals : m_scopes.back().syms;
    if (table.contains(key)) {
        auto& old = table[key];
        if (old.kind == SymKind::Routines && s.kind == SymKind::Routines) {
            old.routines.insert(old.routines.end(), s.routines.begin(), s.routines.end());
            return;
        }
        error(line, col, QStringLiteral("Identifier redeclared: '%1'").arg(name));
        return;
    }
    table.insert(key, std::move(s));
}

// Searches scopes from innermost to outermost, then the program globals, then the registry's host
// symbols. The registry comes last, so script names hide host names. A hit in a with or Self scope
// sets *scopeOut to that scope and leaves out unchanged. The caller must then treat the name as a
// member of that object.
bool Resolver::lookup(const QString& n, Symbol& out, Scope** scopeOut)
{
    const QString key = lower(n);
    for (int i = int(m_scopes.size()) - 1; i >= 0; --i) {
        Scope& s = m_scopes[i];
        if (s.kind == Scope::Plain) {
            auto it = s.syms.constFind(key);
            if (it != s.syms.constEnd()) {
                out = it.value();
                if (scopeOut)
                    *scopeOut = nullptr;
                return true;
            }
        } else {
            // with/self scopes: members of the object type
            ClassInfo* c =
                s.kind == Scope::Self ? s.cls : (s.withType->isObjectLike() ? s.withType->cls : nullptr);
            bool found = false;
            if (c)
                found = c->findField(n) >= 0 || c->findMethods(key) || c->findProperty(key);
            else if (s.withType->kind == TypeKind::Record)
                found = s.withType->fieldIndex(n) >= 0;
            if (found) {
                if (scopeOut)
                    *scopeOut = &s;
                return true;
            }
        }
    }
    auto it = m_d.globals.constFind(key);
    if (it != m_d.globals.constEnd()) {
        out = it.value();
        if (scopeOut)
            *scopeOut = nullptr;
        return true;
    }
    auto rit = m_reg.Symbols().constFind(key);
    if (rit != m_reg.Symbols().constEnd()) {
        out = rit.value();
        if (scopeOut)
            *scopeOut = nullptr;
        return true;
    }
    return false;
}

// Only an ordinary type symbol counts. A same-named member found through a with or Self scope
// shadows the type, and the result is then nullptr.
Type* Resolver::typeOfName(const QString& n)
{
    Symbol s;
    Scope* sc = nullptr;
    if (lookup(n, s, &sc) && !sc && s.kind == SymKind::Type)
        return s.type;
    return nullptr;
}

Type* Resolver::arrayOf(Type* elem, TypeKind kind)
{
    // A new Type on every call, with no sharing. Its name is built from the element, e.g. "array
    // of Integer".
    Type* t = newType(kind, QStringLiteral("array of %1").arg(TypeName(elem)));
    t->elementType = elem;
    return t;
}

Type* Resolver::setOf(Type* elem)
{
    Type* t = newType(TypeKind::Set, QStringLiteral("set of %1").arg(TypeName(elem)));
    t->elementType = elem;
    return t;
}

// --- types ----------------------------------------------------------------------------

namespace {
// Values a new variable of the type holds at once; static data is capped so a script cannot
// ask for gigabytes by declaring a variable.
double cells(const Type* t)
{
    if (!t)
        return 1;
    if (t->kind == TypeKind::Array)
        return double(t->hi - t->lo + 1) * cells(t->elementType);
    if (t->kind == TypeKind::Record) {
        double n = 0;
        for (auto& f : t->fields)
            n += cells(f.type);
        return n;
    }
    return 1;
}
constexpr double MaxStaticCells = 1000000;
} // namespace

// Turns a parsed type expression into a Type. declName names any new type the expression creates.
// On failure it reports an error and returns m_err.
Type* Resolver::resolveType(TypeExpr* t, const QString& declName)
{
    if (!t)
        return m_err;
    switch (t->kind) {
    case TypeExprKind::Named: {
        // A named type yields the existing Type object itself. An alias is therefore the very same
        // type, not a copy.
        Type* r = typeOfName(t->name);
        if (!r) {
            error(t->line, t->col, QStringLiteral("Undeclared identifier: '%1'").arg(t->name));
            return m_err;
        }
        return r;
    }
    case TypeExprKind::String:
        return m_reg.StringType();
    case TypeExprKind::Enum: {
        // Each enumeration member becomes an Integer constant of the new type in the current
        // scope. Example: (Red, Green, Blue) gives Red = 0, Blue = 2, and lo = 0, hi = 2.
        Type* r = newType(TypeKind::Enum, declName);
        r->members = t->members;
        r->lo = 0;
        r->hi = t->members.size() - 1;
        for (int i = 0; i < t->members.size(); ++i) {
            Symbol s;
            s.kind = SymKind::Const;
            s.type = r;
            s.constValue = Value::Integer(i);
            addSym(t->members[i], s, t->line, t->col);
        }
        return r;
    }
    case TypeExprKind::Subrange: {
        Type* lt = nullptr;
        // Only the low bound's type is collected and checked. The subrange takes its kind from it.
        Value lo = constValue(t->ranges[0].first, nullptr, &lt);
        Value hi = constValue(t->ranges[0].second, nullptr);
        if (lt == m_err)
            return m_err;
        if (!lt || !lt->isOrdinal()) {
            error(t->line, t->col, QStringLiteral("Ordinal type required"));
            return m_err;
        }
        // The copy below overwrites everything newType set. The new type is the base type with
        // name, lo and hi replaced. Example: 1..10 over Integer gives an Integer type with lo = 1
        // and hi = 10.
        Type* r = newType(lt->kind, declName.isEmpty() ? TypeName(lt) : declName);
        *r = *lt;
        r->name = declName.isEmpty() ? lt->name : declName;
        r->lo = lo.intValue;
        r->hi = hi.intValue;
        return r;
    }
    case TypeExprKind::Set: {
        Type* e = resolveType(t->elementType.get());
        if (e == m_err)
            return m_err;
        // A set element must be ordinal with values from 0 to 255. Char is exempt from the upper
        // bound. Example: set of 0..300 is rejected, while set of Char is accepted.
        if (!e->isOrdinal() || e->lo < 0 ||
            (e->hi > 255 && e->kind != TypeKind::Char)) { // set of Char holds the first 256 codes
            error(t->line, t->col, QStringLiteral("Sets may have at most 256 elements"));
            return m_err;
        }
        Type* r = setOf(e);
        if (!declName.isEmpty())
            r->name = declName;
        return r;
    }
    case TypeExprKind::Array: {
        Type* elem = resolveType(t->elementType.get());
        // Dimensions are built from the last range outward. array[1..2, 0..3] of Real becomes
        // array[1..2] of array[0..3] of Real, and elem carries the inner type into the next step.
        for (int i = int(t->ranges.size()) - 1; i >= 0; --i) {
            Type* r = newType(TypeKind::Array);
            if (t->rangeTypes[i]) {
                Type* it = resolveType(t->rangeTypes[i].get());
                if (it == m_err || !it->isOrdinal()) {
                    if (it != m_err)
                        error(t->line, t->col, QStringLiteral("Ordinal type required"));
                    return m_err;
                }
                // With an index type (Boolean, an enumeration, a subrange), the bounds are taken
                // from that type's lo and hi.
                r->lo = it->lo;
                r->hi = it->hi;
                r->indexType = it;
            } else {
                Type* lt = nullptr;
                r->lo = constValue(t->ranges[i].first, nullptr, &lt).intValue;
                r->hi = constValue(t->ranges[i].second, nullptr).intValue;
                r->indexType = lt;
            }
            // Allows at most 100,000,000 elements per dimension. hi = lo - 1 is accepted as an
            // empty array (e.g. [5..4] has length 0), while [5..3] is an error.
            if (r->hi - r->lo + 1 > 100000000 || r->hi < r->lo - 1) {
                error(t->line, t->col, QStringLiteral("Array bounds out of range"));
                return m_err;
            }
            r->elementType = elem;
            // The size check runs on the array built so far, inner dimensions included. A
            // declaration whose dimensions are each small but whose total is large is still
            // refused.
            if (cells(r) > MaxStaticCells) {
                error(t->line, t->col, QStringLiteral("Data type too large"));
                return m_err;
            }
            r->name = QStringLiteral("array[%1..%2] of %3").arg(r->lo).arg(r->hi).arg(TypeName(elem));
            elem = r;
        }
        // Only the outermost array takes the declared name; the inner dimensions keep their
        // generated names.
        if (!declName.isEmpty())
            elem->name = declName;
        return elem;
    }
    case TypeExprKind::DynArray: {
        // The parser marks these variants through the name text. "array of const" maps to the
        // registry's single shared type, and "open" marks an open-array parameter.
        if (t->name == QLatin1String("array of const"))
            return m_reg.ArrayOfConstType();
        Type* elem = resolveType(t->elementType.get());
        Type* r = arrayOf(elem, t->name == QLatin1String("open") ? TypeKind::OpenArray : TypeKind::DynArray);
        if (!declName.isEmpty())
            r->name = declName;
        return r;
    }
    case TypeExprKind::Record: {
        Type* r = newType(TypeKind::Record, declName.isEmpty() ? QStringLiteral("record") : declName);
        for (auto& f : t->fields) {
            Type* ft = resolveType(f.type.get());
            for (auto& n : f.names) {
                // A duplicate field is reported but still appended. fieldIndex keeps finding the
                // first field of that name.
                if (r->fieldIndex(n) >= 0)
                    error(f.line, f.col, QStringLiteral("Duplicate identifier '%1'").arg(n));
                r->fields.push_back({n, ft, int(r->fields.size())});
            }
        }
        if (cells(r) > MaxStaticCells) {
            error(t->line, t->col, QStringLiteral("Data type too large"));
            return m_err;
        }
        return r;
    }
    case TypeExprKind::Pointer:
        // Every pointer type maps to the registry's one Pointer type. The target type is not
        // resolved.
        return m_reg.PointerType();
    case TypeExprKind::Proc: {
        Type* r = newType(TypeKind::Proc, declName.isEmpty() ? QStringLiteral("procedure") : declName);
        r->signature = std::make_shared<Signature>();
        fillSignature(*r->signature, *t->procSig);
        r->signature->ofObject = t->ofObject;
        return r;
    }
    case TypeExprKind::ClassOf: {
        Type* c = typeOfName(t->name);
        if (!c || (c->kind != TypeKind::Class)) {
            error(t->line, t->col, QStringLiteral("Class type required: '%1'").arg(t->name));
            return m_err;
        }
        // A "class of" type is the reference type made together with the class. Every use of
        // "class of TFoo" therefore shares it.
        return c->cls->refType;
    }
    case TypeExprKind::Class:
    case TypeExprKind::Interface: {
        // Nested anonymous class types are not allowed; classes are declared in type sections.
        error(t->line, t->col, QStringLiteral("Class types must be declared in a type section"));
        return m_err;
    }
    }
    return m_err;
}

// Adds one Param per name of each parameter group, in order. "A, B: Integer" gives two Params of
// the same type. Returns true when no new error was reported.
bool Resolver::fillSignature(Signature& sig, RoutineHeader& h, bool checkDefaults)
{
    const size_t before = m_errors.size();
    for (auto& pd : h.params) {
        Type* pt = nullptr;
        // A parameter without a type keeps a null type. Inside the body such a parameter is
        // treated as Variant.
        if (pd.type)
            pt = resolveType(pd.type.get());
        Value def;
        if (pd.def) {
            Type* dt = nullptr;
            // A default value must be a constant expression, coerced to the parameter's type. All
            // names in the group share it.
            def = constValue(pd.def, pt, &dt);
        }
        for (auto& n : pd.names) {
            Param p;
            p.name = n;
            p.type = pt;
            p.mode = pd.mode;
            p.hasDefault = pd.def != nullptr;
            p.defaultValue = def;
            sig.params.push_back(p);
        }
    }
    if (h.result)
        sig.result = resolveType(h.result.get());
    return m_errors.size() == before;
}

Value Resolver::defaultValue(const Type* t)
{
    // Results are cached per type in the ProgramData, so later calls return the same Value.
    auto it = m_d.defaults.constFind(t);
    if (it != m_d.defaults.constEnd())
        return it.value();
    Value v;
    switch (t->kind) {
    case TypeKind::Integer:
    case TypeKind::Enum:
        // Integer and enumeration start at lo when lo is positive, otherwise at 0. Example: 5..9
        // gives 5, and -3..3 gives 0.
        v = Value::Integer(t->lo > 0 ? t->lo : 0);
        break;
    case TypeKind::Boolean:
        v = Value::Boolean(false);
        break;
    case TypeKind::Char:
        v = Value::Char(0);
        break;
    case TypeKind::Float:
        v = Value::Real(0);
        break;
    case TypeKind::Currency:
        v = Value::Currency(0);
        break;
    case TypeKind::String:
        v = Value::String(QString());
        break;
    case TypeKind::Pointer:
        v = Value::Pointer(nullptr);
        break;
    case TypeKind::Class:
    case TypeKind::Interface:
    case TypeKind::Nil:
        v = Value::Nil();
        break;
    case TypeKind::ClassRef:
        v = Value::ClassRef(nullptr);
        break;
    case TypeKind::Proc:
        // A "procedure of object" type starts as an empty method box; a plain procedural type
        // starts as a null procedure.
        if (t->signature && t->signature->ofObject)
            v = Value::Boxed(ValueKind::Method, nullptr);
        else
            v = Value::Proc(nullptr);
        break;
    case TypeKind::Set:
        v = Value::Boxed(ValueKind::Set, new SetBox);
        break;
    case TypeKind::Record: {
        // A record's default is a list holding each field's default, in field order. initValue
        // takes a unique copy through UniqueList before writing into it.
        auto* box = new ListBox;
        for (auto& f : t->fields)
            box->items.push_back(defaultValue(f.type));
        v = Value::Boxed(ValueKind::List, box);
        break;
    }
    case TypeKind::Array: {
        auto* box = new ListBox;
        Value e = defaultValue(t->elementType);
        // A static array holds hi - lo + 1 copies of the element default. The count is clamped at
        // 0 for an empty range.
        box->items.assign(size_t(std::max<std::int64_t>(0, t->hi - t->lo + 1)), e);
        v = Value::Boxed(ValueKind::List, box);
        break;
    }
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
    case TypeKind::ArrayOfConst:
        // Dynamic, open and const arrays start with no list at all (a null box), i.e. empty.
        v = Value::Boxed(ValueKind::List, nullptr);
        break;
    default:
        break;
    }
    m_d.defaults.insert(t, v);
    return v;
}

// --- constants --------------------------------------------------------------------------

namespace {
// An expression is constant when its node is a literal or class constant, or one of the operators
// listed below, and every operand and argument is itself constant. A missing operand counts as
// constant.
bool isConstant(const Expr* e)
{
    if (!e)
        return true;
    switch (e->op) {
    case Op::Const:
    case Op::ClassConst:
        return true;
    case Op::IntAdd:
    case Op::IntSub:
    case Op::IntMul:
    case Op::IntDiv:
    case Op::IntMod:
    case Op::IntLt:
    case Op::IntLe:
    case Op::IntGt:
    case Op::IntGe:
    case Op::IntEq:
    case Op::IntNe:
    case Op::Arith:
    case Op::AndThen:
    case Op::OrElse:
    case Op::Not:
    case Op::Neg:
    case Op::In:
    case Op::Conv:
    case Op::SetCtor:
    case Op::ArrayCtor:
    case Op::CallBuiltin:
    case Op::IntAddK:
    case Op::IntSubK:
    case Op::IntMulK:
    case Op::IntLtK:
    case Op::IntLeK:
    case Op::IntGtK:
    case Op::IntGeK:
    case Op::IntEqK:
    case Op::IntNeK:
    case Op::IntDivK:
    case Op::IntModK:
        break;
    default:
        return false;
    }
    if (!isConstant(e->left.get()) || !isConstant(e->right.get()))
        return false;
    for (auto& x : e->args)
        if (!isConstant(x.get()))
            return false;
    return true;
}
} // namespace

// Types the expression (expr may rewrite e) and coerces it to the expected type. It then checks
// that the result is constant and evaluates it at once with the interpreter. Each failure reports
// an error and yields Integer 0.
Value Resolver::constValue(ExprP& e, Type* expected, Type** outType)
{
    Type* t = expr(e, expected);
    if (outType)
        *outType = t;
    if (t == m_err)
        return Value::Integer(0);
    if (expected && !coerce(e, expected))
        return Value::Integer(0);
    if (!isConstant(e.get())) {
        error(e.get(), QStringLiteral("Constant expression expected"));
        // Sets the type to m_err for a non-constant expression, so callers such as the subrange
        // and enumeration paths stop instead of using the 0.
        if (outType)
            *outType = m_err;
        return Value::Integer(0);
    }
    try {
        // An exception thrown while evaluating becomes an error at the expression's position.
        return m_interp.eval(e.get());
    } catch (const std::exception& ex) {
        error(e.get(), QString::fromUtf8(ex.what()));
    } catch (...) {
        error(e.get(), QStringLiteral("Invalid constant expression"));
    }
    return Value::Integer(0);
}

// Wraps an already computed value as a resolved constant node. The IntLit kind is used for a value
// of any type; op Const and constValue carry it.
ExprP Resolver::makeConst(Value v, Type* t, int line, int col)
{
    auto c = std::make_unique<Expr>(ExprKind::IntLit, line, col);
    c->op = Op::Const;
    c->constValue = std::move(v);
    c->type = t;
    c->resolved = true;
    return c;
}

// --- declarations -------------------------------------------------------------------------

void Resolver::resolveModule(Module& m)
{
    for (auto& u : m.uses)
        if (!m_reg.HasNamespace(u))
            error(1, 1, QStringLiteral("Unit '%1' not found").arg(u));
    m_ctx = Ctx{};
    declareAll(m.decls, true);
    for (auto& [cls, te] : m_pendingClasses)
        (void)te;
    // After all declarations, reports script-class methods that have neither a body nor an
    // abstract, host or builtin binding. It also reports plain forward routines that never got a
    // body.
    for (auto& up : m_d.routines) {
        Routine* r = up.get();
        if (r->owner && !r->owner->isHost && !r->defined && !r->isAbstract && !r->host && r->builtin < 0)
            error(r->line, r->col,
                  QStringLiteral("Unsatisfied forward or external declaration: '%1.%2'")
                      .arg(r->owner->name, r->name));
        else if (!r->owner && r->isForward && !r->defined)
            error(r->line, r->col,
                  QStringLiteral("Unsatisfied forward or external declaration: '%1'").arg(r->name));
    }
    // The main block is checked last, with a fresh context outside any routine.
    if (m.main) {
        m_ctx = Ctx{};
        stmt(m.main);
    }
}

void Resolver::declareAll(std::vector<DeclP>& decls, bool global)
{
    // Declarations are handled in source order, so a name is usable only after its declaration.
    // Type declarations are the exception, taken as a run.
    for (size_t i = 0; i < decls.size(); ++i) {
        Decl& d = *decls[i];
        switch (d.kind) {
        case DeclKind::Const:
            declareConst(d, global);
            break;
        case DeclKind::Var:
            declareVar(d, global);
            break;
        case DeclKind::Routine:
            declareRoutine(d, global);
            break;
        case DeclKind::Type: {
            // A run of type declarations is one section: classes may refer to each other.
            size_t j = i;
            while (j < decls.size() && decls[j]->kind == DeclKind::Type)
                ++j;
            std::vector<std::pair<ClassInfo*, Decl*>> classes;
            // First pass: every class or interface in the run gets its ClassInfo, Type,
            // class-reference type and symbol before any member is resolved. Classes can therefore
            // name each other in either order.
            for (size_t k = i; k < j; ++k) {
                Decl& td = *decls[k];
                if (td.type->kind != TypeExprKind::Class && td.type->kind != TypeExprKind::Interface)
                    continue;
                const QString key = lower(td.names[0]);
                Symbol existing;
                SymbolTable& table = m_scopes.empty() ? m_d.globals : m_scopes.back().syms;
                // A name already bound to a class not yet declared comes from a forward "TFoo =
                // class;". The full declaration completes that same ClassInfo instead of
                // redeclaring it.
                if (table.contains(key) && table[key].kind == SymKind::Type && table[key].type->cls &&
                    !table[key].type->cls->declared) {
                    ClassInfo* c = table[key].type->cls;
                    if (!td.type->forward) {
                        c->declared = true;
                        classes.emplace_back(c, &td);
                    }
                    continue;
                }
                m_d.classes.push_back(std::make_unique<ClassInfo>());
                ClassInfo* c = m_d.classes.back().get();
                c->name = td.names[0];
                c->isInterface = td.type->kind == TypeExprKind::Interface;
                c->line = td.line;
                c->col = td.col;
                c->type = newType(c->isInterface ? TypeKind::Interface : TypeKind::Class, c->name);
                c->type->cls = c;
                c->refType = newType(TypeKind::ClassRef, QStringLiteral("class of %1").arg(c->name));
                c->refType->cls = c;
                Symbol s;
                s.kind = SymKind::Type;
                s.type = c->type;
                addSym(c->name, s, td.line, td.col);
                if (!td.type->forward) {
                    c->declared = true;
                    classes.emplace_back(c, &td);
                }
            }
            // Second pass: the other type declarations, which may now name the classes of this
            // run, e.g. "TItems = array of TItem".
            for (size_t k = i; k < j; ++k) {
                Decl& td = *decls[k];
                if (td.type->kind != TypeExprKind::Class && td.type->kind != TypeExprKind::Interface)
                    declareType(td);
            }
            // members, parents first
            std::vector<ClassInfo*> done;
            // Completes a class after its parent, so inherited members are known when its own
            // members are declared. done stops repeats and also ends the recursion on an
            // inheritance cycle.
            std::function<void(ClassInfo*, Decl*)> complete = [&](ClassInfo* c, Decl* td) {
                if (std::find(done.begin(), done.end(), c) != done.end())
                    return;
                done.push_back(c);
                TypeExpr& te = *td->type;
                if (!te.name.isEmpty()) {
                    Type* pt = typeOfName(te.name);
                    if (!pt || !pt->cls || pt->cls->isInterface != c->isInterface) {
                        // For an interface, the error is reported only when the named parent
                        // exists and is not an interface.
                        if (!c->isInterface || (pt && pt->kind != TypeKind::Interface))
                            error(te.line, te.col, QStringLiteral("Class type required: '%1'").arg(te.name));
                    } else {
                        for (auto& [oc, od] : classes)
                            if (oc == pt->cls)
                                complete(oc, od);
                        // Example: TA = class(TB), TB = class(TA). Completing TA first completes
                        // TB. TA is already in done and has no parent yet, so TB's parent becomes
                        // TA. Back in TA, TB inherits from TA, so the cycle is reported.
                        if (pt->cls->inheritsFrom(c))
                            error(te.line, te.col, QStringLiteral("Circular class inheritance"));
                        else
                            c->parent = pt->cls;
                    }
                }
                if (!c->parent && !c->isInterface)
                    c->parent = m_reg.ObjectClass();
                // derived from a host class: the host part is a host object (see HostBox)
                if (c->parent && !c->isInterface)
                    c->hostBase = c->parent->isHost ? c->parent : c->parent->hostBase;
                for (auto& in : te.interfaces) {
                    Type* it = typeOfName(in);
                    if (!it || it->kind != TypeKind::Interface)
                        error(te.line, te.col, QStringLiteral("Interface type required: '%1'").arg(in));
                    else
                        c->interfaces.push_back(it->cls);
                }
                c->guid = te.guid;
                // A class is an exception class when its parent is one.
                c->isException = c->parent && c->parent->isException;
                declareClassMembers(c, te);
                // One default value per field, in field order, taken after the members are
                // declared.
                for (auto& f : c->fields)
                    c->fieldInit.push_back(defaultValue(f.type));
            };
            for (auto& [c, td] : classes)
                complete(c, td);
            i = j - 1;
            break;
        }
        }
    }
}

// Builds the value of an initialiser such as "(1, 2, 3)" or "(X: 1; Y: 2)", recursing for nested
// types. Errors are reported and return the type's default.
Value Resolver::initValue(ExprP& e, Type* t)
{
    if (e->kind == ExprKind::InitField) {
        error(e.get(), QStringLiteral("Record initialiser not allowed for this type"));
        return defaultValue(t);
    }
    if (e->kind != ExprKind::InitList)
        return constValue(e, t);
    if (t->kind == TypeKind::Array) {
        const std::int64_t count = t->hi - t->lo + 1;
        // An array initialiser needs exactly one element per index. Example: array[0..2] requires
        // 3 values.
        if (std::int64_t(e->args.size()) != count) {
            error(e.get(),
                  QStringLiteral("Expected %1 elements but %2 found").arg(count).arg(e->args.size()));
            return defaultValue(t);
        }
        auto* box = new ListBox;
        Value result = Value::Boxed(ValueKind::List, box);
        for (auto& x : e->args)
            box->items.push_back(initValue(x, t->elementType));
        return result;
    }
    if (t->kind == TypeKind::Record) {
        Value result = defaultValue(t);
        ListBox* box = UniqueList(result);
        // Example with fields A, B, C: "(A: 1; C: 3)" leaves B at its default. "(B: 2; A: 1)"
        // fails at A, because the search starts after B.
        size_t next = 0; // fields are given in their declared order; later ones may be left out
        for (auto& x : e->args) {
            if (x->kind != ExprKind::InitField) {
                error(x.get(), QStringLiteral("Field name expected"));
                return result;
            }
            size_t k = next;
            while (k < t->fields.size() && t->fields[k].name.compare(x->name, Qt::CaseInsensitive) != 0)
                ++k;
            if (k == t->fields.size()) {
                error(x.get(), QStringLiteral("Unknown record field identifier '%1'").arg(x->name));
                return result;
            }
            box->items[k] = initValue(x->left, t->fields[k].type);
            next = k + 1;
        }
        return result;
    }
    // A single parenthesised value initialises a simple type.
    if (e->args.size() == 1 && e->args[0]->kind != ExprKind::InitField)
        return initValue(e->args[0], t); // "(x)" for a simple type
    error(e.get(), QStringLiteral("Array or record initialiser not allowed for this type"));
    return defaultValue(t);
}

// Replaces the initialiser expression with one constant node, but only when building its value
// reported no new error.
bool Resolver::foldInitList(ExprP& e, Type* t)
{
    const size_t before = m_errors.size();
    Value v = initValue(e, t);
    if (m_errors.size() != before)
        return false;
    const int line = e->line, col = e->col;
    e = makeConst(std::move(v), t, line, col);
    e->resolved = true;
    return true;
}

void Resolver::declareConst(Decl& d, bool global)
{
    Type* t = nullptr;
    // A typed constant is an initialised variable, not a compile-time constant.
    if (d.type) {
        t = resolveType(d.type.get());
        if (t == m_err)
            return;
        // typed constant: an initialised variable
        Symbol s;
        s.kind = SymKind::Var;
        s.type = t;
        // The initialiser list is folded first, so the expr call below sees a constant node.
        if (d.value->kind == ExprKind::InitList && !foldInitList(d.value, t))
            return;
        Type* vt = expr(d.value, t);
        if (vt != m_err && coerce(d.value, t)) {
            if (!isConstant(d.value.get()))
                error(d.value.get(), QStringLiteral("Constant expression expected"));
        }
        if (global || !m_ctx.routine) {
            s.slot = m_d.globalCount++;
            s.level = 0;
            m_d.globalTypes.emplace_back(s.slot, t);
            m_d.globalInits.emplace_back(s.slot, d.value.get());
        } else {
            // local typed constants keep their value between calls: a hidden global
            s.slot = m_d.globalCount++;
            s.level = 0;
            m_d.globalTypes.emplace_back(s.slot, t);
            m_d.globalInits.emplace_back(s.slot, d.value.get());
        }
        // globalInits keeps only a raw pointer, so the expression is moved into keepExprs to keep
        // it alive.
        m_d.keepExprs.push_back(std::move(d.value));
        addSym(d.names[0], s, d.line, d.col);
        return;
    }
    Symbol s;
    s.kind = SymKind::Const;
    // An untyped constant takes its value and type from the expression. A failed expression leaves
    // the type as m_err.
    s.constValue = constValue(d.value, nullptr, &t);
    s.type = t ? t : m_err;
    addSym(d.names[0], s, d.line, d.col);
}

void Resolver::declareType(Decl& d)
{
    // For a plain alias such as "TMyInt = Integer", resolveType returns the existing type. Both
    // names then denote the same Type object.
    Type* t = resolveType(d.type.get(), d.names[0]);
    if (d.type->kind == TypeExprKind::Named && t != m_err) {
        // "TMyInt = Integer": the same type under a second name
    }
    Symbol s;
    s.kind = SymKind::Type;
    s.type = t;
    addSym(d.names[0], s, d.line, d.col);
}

void Resolver::declareVar(Decl& d, bool global)
{
    Type* t = resolveType(d.type.get());
    if (d.value) {
        // Initialisers are allowed only for global variables, and only with a single name.
        if (!global && m_ctx.routine)
            error(d.value.get(), QStringLiteral("Cannot initialize local variables"));
        else if (d.names.size() > 1)
            error(d.value.get(), QStringLiteral("Only one variable can be initialized"));
        else if (t != m_err && d.value->kind == ExprKind::InitList && !foldInitList(d.value, t))
            ; // reported
        else if (t != m_err && expr(d.value, t) != m_err && coerce(d.value, t) && !isConstant(d.value.get()))
            error(d.value.get(), QStringLiteral("Constant expression expected"));
    }
    for (auto& n : d.names) {
        Symbol s;
        s.kind = SymKind::Var;
        s.type = t;
        if (global || !m_ctx.routine) {
            s.slot = m_d.globalCount++;
            s.level = 0;
            m_d.globalTypes.emplace_back(s.slot, t);
            // The initialiser is recorded only while no error at all has been reported yet in this
            // compilation.
            if (d.value && d.names.size() == 1 && m_errors.empty())
                m_d.globalInits.emplace_back(s.slot, d.value.get());
        } else {
            // A local takes a frame slot whose initial value is the type's default.
            s.slot = allocTemp(t);
            s.level = m_ctx.level;
        }
        addSym(n, s, d.line, d.col);
    }
    if (d.value)
        m_d.keepExprs.push_back(std::move(d.value));
}

void Resolver::declareRoutine(Decl& d, bool global)
{
    RoutineHeader& h = *d.header;
    Routine* r = nullptr;
    // A method body "TFoo.Bar" must match a method declared in a script class. Host classes are
    // rejected, and a second body or a body for an abstract method is an error.
    if (!h.className.isEmpty()) {
        Type* ct = typeOfName(h.className);
        if (!ct || ct->kind != TypeKind::Class || ct->cls->isHost) {
            error(h.line, h.col, QStringLiteral("Undeclared identifier: '%1'").arg(h.className));
            return;
        }
        r = findMethodImpl(ct->cls, h);
        if (!r) {
            error(h.line, h.col,
                  QStringLiteral("Method identifier expected: '%1.%2' is not declared in the class")
                      .arg(h.className, h.name));
            return;
        }
        if (r->defined) {
            error(h.line, h.col, QStringLiteral("Duplicate method body: '%1.%2'").arg(h.className, h.name));
            return;
        }
        if (r->isAbstract) {
            error(h.line, h.col, QStringLiteral("Abstract methods cannot have a body"));
            return;
        }
    } else {
        // forward-declared?
        Symbol s;
        const QString key = lower(h.name);
        SymbolTable& table = m_scopes.empty() ? m_d.globals : m_scopes.back().syms;
        auto it = table.find(key);
        if (it != table.end() && it->kind == SymKind::Routines) {
            Signature sig;
            fillSignature(sig, h, false);
            // The body completes a forward declaration that is not yet defined when the signatures
            // match, or when the body omits the parameter list. If several match, the last one is
            // used.
            for (Routine* o : it->routines)
                if (o->isForward && !o->defined && (sameSignature(o->signature, sig) || h.params.empty()))
                    r = o;
            // A new routine under an existing name needs "overload" unless every existing routine
            // of that name has it. After the error, the routine is still added.
            if (!r && !h.isOverload) {
                bool allOverload = true;
                for (Routine* o : it->routines)
                    allOverload = allOverload && o->isOverload;
                if (!allOverload) {
                    error(h.line, h.col,
                          QStringLiteral(
                              "Overloaded procedure '%1' must be marked with the \"overload\" directive")
                              .arg(h.name));
                }
            }
        } else if (it != table.end()) {
            error(h.line, h.col, QStringLiteral("Identifier redeclared: '%1'").arg(h.name));
            return;
        }
        if (!r) {
            m_d.routines.push_back(std::make_unique<Routine>());
            r = m_d.routines.back().get();
            r->name = h.name;
            r->kind = h.kind;
            r->isOverload = h.isOverload;
            r->isForward = h.isForward;
            r->line = h.line;
            r->col = h.col;
            // A nested routine sits one level deeper than its enclosing routine and records that
            // routine as its parent.
            r->level = m_ctx.level + 1;
            r->parent = m_ctx.routine;
            fillSignature(r->signature, h);
            // A function with no valid result type gets m_err as its result, so calls to it do not
            // cascade errors.
            if (h.kind == RoutineKind::Function && !r->signature.result)
                r->signature.result = m_err;
            Symbol s;
            s.kind = SymKind::Routines;
            s.routines.push_back(r);
            addSym(h.name, s, h.line, h.col);
        }
    }
    if (!d.body)
        return;
    // Marked as defined before its body is checked, so a second body for the same routine is
    // caught.
    r->defined = true;
    defineRoutineBody(d, r);
}

void Resolver::defineRoutineBody(Decl& d, Routine* r)
{
    // The enclosing context is saved and restored, so a nested routine does not disturb the
    // routine around it.
    Ctx saved = m_ctx;
    m_ctx = Ctx{};
    m_ctx.routine = r;
    // Methods always run at level 1. Other routines keep the level set at their declaration.
    m_ctx.level = r->owner ? 1 : r->level;
    r->level = m_ctx.level;
    // A nested routine inside a method keeps the method's Self class, and the Self scope stays on
    // the stack beneath it.
    m_ctx.selfClass = r->owner ? r->owner : saved.selfClass;
    m_ctx.classMethod = r->owner ? r->isClassMethod : saved.classMethod;
    const size_t scopesBefore = m_scopes.size();
    if (r->owner) {
        Scope self;
        self.kind = Scope::Self;
        self.cls = r->owner;
        m_scopes.push_back(self);
        // Frame slots are handed out in a fixed order: Self first (for methods), then the
        // parameters, then Result, then locals and temporaries. Example: a method with two
        // parameters and a result uses Self = 0, the parameters 1 and 2, and Result = 3.
        r->selfSlot = m_ctx.nextSlot++;
    }
    Scope plain;
    m_scopes.push_back(plain);
    for (auto& p : r->signature.params) {
        Symbol s;
        s.kind = SymKind::Var;
        // An untyped parameter is treated as Variant in the body.
        s.type = p.type ? p.type : m_reg.VariantType();
        s.slot = m_ctx.nextSlot++;
        s.level = m_ctx.level;
        s.isRef = p.byRef();
        addSym(p.name, s, d.line, d.col);
    }
    if (r->signature.result) {
        Symbol s;
        s.kind = SymKind::Var;
        s.type = r->signature.result;
        s.slot = allocTemp(r->signature.result);
        s.level = m_ctx.level;
        r->resultSlot = s.slot;
        // Result is inserted directly rather than through addSym, so it never reports a clash.
        m_scopes.back().syms.insert(QStringLiteral("result"), s);
    }
    // Locals and temporaries may enlarge the frame while the body is checked; the larger size is
    // taken afterwards.
    r->frameSize = m_ctx.nextSlot;
    declareAll(d.locals, false);
    stmt(d.body);
    r->body = d.body.get();
    r->frameSize = std::max(r->frameSize, m_ctx.nextSlot);
    // Slots that got no default (Self and the parameters) hold default-constructed Values.
    r->frameInit.resize(size_t(r->frameSize));
    // Records whether any initial frame value is a heap value.
    r->plainFrameInit =
        std::none_of(r->frameInit.begin(), r->frameInit.end(), [](const Value& v) { return v.IsHeap(); });
    m_scopes.resize(scopesBefore);
    m_ctx = saved;
}

// Outside a routine a temporary becomes a new global slot. Inside one, it takes the next frame
// slot, grows the frame and starts at the type's default. A null type leaves a default-constructed
// Value.
int Resolver::allocTemp(Type* t)
{
    if (!m_ctx.routine) {
        int slot = m_d.globalCount++;
        m_d.globalTypes.emplace_back(slot, t);
        return slot;
    }
    int slot = m_ctx.nextSlot++;
    Routine* r = m_ctx.routine;
    r->frameSize = std::max(r->frameSize, m_ctx.nextSlot);
    if (int(r->frameInit.size()) <= slot)
        r->frameInit.resize(size_t(slot) + 1);
    if (t)
        r->frameInit[size_t(slot)] = defaultValue(t);
    return slot;
}

} // namespace pascal
