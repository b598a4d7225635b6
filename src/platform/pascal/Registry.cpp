// The host import table: declaration texts, bound routines, host object handles and the
// conversions at the host boundary.
#include "platform/pascal/Registry.h"

#include "platform/pascal/Interp.h"
#include "platform/pascal/Parser.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Resolver.h"
#include "platform/rtl/Variant.h"

#include <QMultiHash>

// Registers Value with Qt's meta-type system so a Value can travel inside a QVariant: ToVariant
// stores host and script objects this way, and FromVariant takes them back out unchanged.
Q_DECLARE_METATYPE(pascal::Value)

namespace pascal {

// Called by the Registry constructor after the built-in types and the object classes have been
// installed.
void installRuntime(Registry& reg);

namespace {
// Maps each host object pointer to every HostBox that currently wraps it. It is a multi-hash
// because one object can have several boxes: Wrap makes a fresh box on each call unless a derived
// box already exists, and AdoptHostObject adds the derived box. It is one function-local static
// shared by every Registry in the process.
QMultiHash<void*, HostBox*>& liveBoxes()
{
    static QMultiHash<void*, HostBox*> boxes;
    return boxes;
}

} // namespace

HostBox::~HostBox()
{
    // Removes only this box's entry for ptr, so other boxes that wrap the same object stay listed
    // and can still be found by Wrap and ObjectDestroyed.
    liveBoxes().remove(ptr, this);
}

// Named types give their own name. Anonymous ones get a description built recursively from their
// element type: an unnamed set of Char gives "set of Char", and a set whose element type is null
// gives "set of untyped".
QString TypeName(const Type* t)
{
    if (!t)
        return QStringLiteral("untyped");
    if (!t->name.isEmpty())
        return t->name;
    switch (t->kind) {
    case TypeKind::Void:
        return QStringLiteral("procedure");
    case TypeKind::Set:
        return QStringLiteral("set of %1").arg(TypeName(t->elementType));
    case TypeKind::DynArray:
    case TypeKind::OpenArray:
        return QStringLiteral("array of %1").arg(TypeName(t->elementType));
    case TypeKind::Nil:
        return QStringLiteral("Pointer");
    default:
        return QStringLiteral("type");
    }
}

// Builtins come first. They open the standard namespaces and create m_integer, m_string and the
// other canonical types that AddConstant, AddVariable and BuiltinType hand out.
Registry::Registry(TRuntimeAccess access) : m_access(access), m_data(std::make_unique<ProgramData>())
{
    installBuiltins();
    installObjectClasses();
    installRuntime(*this);
}

Registry::~Registry() = default;

// Created on first use as a function-local static, with the default TRuntimeAccess argument.
Registry& Registry::Global()
{
    static Registry r;
    return r;
}

// The registry owns every Type through m_types. Each Type lives in its own heap block, so the raw
// pointer returned here stays valid when the vector grows and lasts as long as the registry.
Type* Registry::NewType(TypeKind kind, const QString& name)
{
    m_types.push_back(std::make_unique<Type>());
    Type* t = m_types.back().get();
    t->kind = kind;
    t->name = name;
    return t;
}

Routine* Registry::NewRoutine()
{
    m_routines.push_back(std::make_unique<Routine>());
    return m_routines.back().get();
}

// Each class gets two Types: the class type itself and a "class of X" reference type, and both
// point back to the same ClassInfo. FindClass relies on the kind to tell them apart.
ClassInfo* Registry::NewClass(const QString& name)
{
    m_classes.push_back(std::make_unique<ClassInfo>());
    ClassInfo* c = m_classes.back().get();
    c->name = name;
    c->declared = true;
    c->type = NewType(TypeKind::Class, name);
    c->type->cls = c;
    c->refType = NewType(TypeKind::ClassRef, QStringLiteral("class of %1").arg(name));
    c->refType->cls = c;
    return c;
}

// Names are case-insensitive because the key is lowercased. Two routine symbols under one name
// merge into one overload set; for example, registering "Format" twice gives one symbol holding
// two routines. Any other clash, including a routine against a constant, is logged and the first
// symbol is kept.
void Registry::addSymbol(const QString& name, Symbol s)
{
    const QString key = name.toLower();
    auto it = m_symbols.find(key);
    if (it != m_symbols.end()) {
        if (it->kind == SymKind::Routines && s.kind == SymKind::Routines) {
            it->routines.insert(it->routines.end(), s.routines.begin(), s.routines.end());
            return;
        }
        error(name, QStringLiteral("Identifier redeclared: '%1'").arg(name));
        return;
    }
    m_symbols.insert(key, std::move(s));
}

void Registry::error(const QString& text, const QString& message)
{
    // Registry errors carry the module name "registry" and line and column 0. The message text
    // puts the offending declaration in brackets, for example "Unknown class [TFoo]".
    m_errors.push_back({QStringLiteral("registry"), 0, 0, QStringLiteral("%1 [%2]").arg(message, text)});
}

Type* Registry::addBasic(const QString& name, TypeKind kind)
{
    Type* t = NewType(kind, name);
    Symbol s;
    s.kind = SymKind::Type;
    s.type = t;
    addSymbol(name, s);
    return t;
}

void Registry::installBuiltins()
{
    // Each call also makes its name the current namespace, so after this loop "Types" is left
    // current.
    for (const char* ns :
         {"System", "SysUtils", "Classes", "Variants", "Math", "DateUtils", "StrUtils", "Types"})
        BeginNamespace(QString::fromLatin1(ns));
    auto alias = [&](const QString& name, Type* t) {
        Symbol s;
        s.kind = SymKind::Type;
        s.type = t;
        addSymbol(name, s);
    };
    // Defines a named integer type with its inclusive value range lo..hi and the size value passed
    // in.
    auto intType = [&](const QString& name, std::int64_t lo, std::int64_t hi, int size) {
        Type* t = addBasic(name, TypeKind::Integer);
        t->lo = lo;
        t->hi = hi;
        t->size = size;
        return t;
    };
    // LongInt and NativeInt are the very same Type object as Integer, not separate compatible
    // types. An alias symbol only adds another name for an existing Type.
    m_integer = intType(QStringLiteral("Integer"), INT32_MIN, INT32_MAX, 4);
    alias(QStringLiteral("LongInt"), m_integer);
    alias(QStringLiteral("NativeInt"), m_integer);
    intType(QStringLiteral("Cardinal"), 0, 4294967295LL, 8);
    intType(QStringLiteral("LongWord"), 0, 4294967295LL, 8);
    intType(QStringLiteral("Word"), 0, 65535, 8);
    intType(QStringLiteral("Byte"), 0, 255, 8);
    intType(QStringLiteral("ShortInt"), -128, 127, 8);
    intType(QStringLiteral("SmallInt"), -32768, 32767, 8);
    m_int64 = intType(QStringLiteral("Int64"), INT64_MIN, INT64_MAX, 8);
    intType(QStringLiteral("UInt64"), 0, INT64_MAX, 8);
    // Gives Boolean the top ordinal 1, and Char below the top ordinal 65535, the largest UTF-16
    // code unit.
    m_boolean = addBasic(QStringLiteral("Boolean"), TypeKind::Boolean);
    m_boolean->hi = 1;
    alias(QStringLiteral("ByteBool"), m_boolean);
    alias(QStringLiteral("WordBool"), m_boolean);
    alias(QStringLiteral("LongBool"), m_boolean);
    m_char = addBasic(QStringLiteral("Char"), TypeKind::Char);
    m_char->hi = 65535;
    alias(QStringLiteral("WideChar"), m_char);
    alias(QStringLiteral("AnsiChar"), m_char);
    m_string = addBasic(QStringLiteral("string"), TypeKind::String);
    for (const char* n :
         {"WideString", "AnsiString", "UnicodeString", "ShortString", "PWideChar", "PAnsiChar"})
        alias(QString::fromLatin1(n), m_string);
    // PChar gets a Type object of its own with kind String, unlike PWideChar and PAnsiChar, which
    // are names for string itself. TypeName therefore reports "PChar" for it.
    addBasic(QStringLiteral("PChar"), TypeKind::String);
    m_double = addBasic(QStringLiteral("Double"), TypeKind::Float);
    alias(QStringLiteral("Extended"), m_double);
    alias(QStringLiteral("Single"), m_double);
    alias(QStringLiteral("Real"), m_double);
    m_currency = addBasic(QStringLiteral("Currency"), TypeKind::Currency);
    m_dateTime = addBasic(QStringLiteral("TDateTime"), TypeKind::Float);
    m_dateTime->isDateTime = true;
    alias(QStringLiteral("TDate"), m_dateTime);
    alias(QStringLiteral("TTime"), m_dateTime);
    m_variant = addBasic(QStringLiteral("Variant"), TypeKind::Variant);
    alias(QStringLiteral("OleVariant"), m_variant);
    m_pointer = addBasic(QStringLiteral("Pointer"), TypeKind::Pointer);
    // The nil type is a separate object of kind Nil that is also named "Pointer". m_void and
    // m_arrayOfConst are never added as symbols, so scripts cannot name them; BuiltinType returns
    // m_void for kinds it does not list.
    m_nil = NewType(TypeKind::Nil, QStringLiteral("Pointer"));
    m_void = NewType(TypeKind::Void, QStringLiteral("procedure"));
    m_arrayOfConst = NewType(TypeKind::ArrayOfConst, QStringLiteral("array of const"));
    m_arrayOfConst->elementType = m_variant;

    // One Symbol is reused for True and False. addSymbol takes its argument by value, so changing
    // constValue after the first call does not alter the stored True.
    Symbol t;
    t.kind = SymKind::Const;
    t.type = m_boolean;
    t.constValue = Value::Boolean(true);
    addSymbol(QStringLiteral("True"), t);
    t.constValue = Value::Boolean(false);
    addSymbol(QStringLiteral("False"), t);
    Symbol mi;
    mi.kind = SymKind::Const;
    mi.type = m_integer;
    mi.constValue = Value::Integer(INT32_MAX);
    addSymbol(QStringLiteral("MaxInt"), mi);

    // These routines have no host function. Instead, builtin holds the Intrinsic id as an int. The
    // script name "Copy" maps to Intrinsic::CopyArray.
    const std::pair<const char*, Intrinsic> magic[] = {
        {"Inc", Intrinsic::Inc},           {"Dec", Intrinsic::Dec},
        {"Length", Intrinsic::Length},     {"High", Intrinsic::High},
        {"Low", Intrinsic::Low},           {"SetLength", Intrinsic::SetLength},
        {"Ord", Intrinsic::Ord},           {"Chr", Intrinsic::Chr},
        {"Succ", Intrinsic::Succ},         {"Pred", Intrinsic::Pred},
        {"Assigned", Intrinsic::Assigned}, {"Include", Intrinsic::Include},
        {"Exclude", Intrinsic::Exclude},   {"FreeAndNil", Intrinsic::FreeAndNil},
        {"Copy", Intrinsic::CopyArray},    {"Exit", Intrinsic::Exit},
        {"SizeOf", Intrinsic::SizeOf},
    };
    for (auto& [n, id] : magic) {
        Routine* r = NewRoutine();
        r->name = QString::fromLatin1(n);
        r->builtin = int(id);
        Symbol s;
        s.kind = SymKind::Routines;
        s.routines.push_back(r);
        addSymbol(r->name, s);
    }
}

void Registry::BeginNamespace(const QString& name)
{
    // The name becomes current even when the namespace already exists, so calling it again
    // switches back to that namespace.
    m_currentNamespace = name;
    if (HasNamespace(name))
        return;
    m_namespaces << name;
    Symbol s;
    s.kind = SymKind::Namespace;
    // The namespace symbol is inserted directly rather than through addSymbol, so a clash with an
    // existing name is not reported as a redeclaration.
    m_symbols.insert(name.toLower(), s);
}

bool Registry::HasNamespace(const QString& name) const
{
    // A linear, case-insensitive scan of the registered namespace names.
    for (auto& n : m_namespaces)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Registry::AddConstant(const QString& name, const QVariant& value)
{
    ++counts().constants;
    Symbol s;
    s.kind = SymKind::Const;
    // The QVariant type chooses the constant's type. Int and UInt become Integer; LongLong and
    // ULongLong become Int64; Double becomes Double; Bool becomes Boolean. Anything else, such as
    // a QDate, is stored as a string constant using QVariant::toString.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        s.type = m_integer;
        s.constValue = Value::Integer(value.toLongLong());
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        s.type = m_int64;
        s.constValue = Value::Integer(value.toLongLong());
        break;
    case QMetaType::Double:
        s.type = m_double;
        s.constValue = Value::Real(value.toDouble());
        break;
    case QMetaType::Bool:
        s.type = m_boolean;
        s.constValue = Value::Boolean(value.toBool());
        break;
    default:
        s.type = m_string;
        s.constValue = Value::String(value.toString());
    }
    addSymbol(name, s);
}

Type* Registry::AddEnumeration(const QString& name, const QStringList& members)
{
    // Members are numbered by position from 0 to n-1, and hi is set to n-1, so an empty list gives
    // hi -1. Each member also becomes a constant of the enum type, so a member name that clashes
    // with an existing symbol is reported by addSymbol.
    ++counts().enumerations;
    Type* t = addBasic(name, TypeKind::Enum);
    t->members = members;
    t->hi = members.size() - 1;
    for (int i = 0; i < members.size(); ++i) {
        Symbol s;
        s.kind = SymKind::Const;
        s.type = t;
        s.constValue = Value::Integer(i);
        addSymbol(members[i], s);
    }
    return t;
}

void Registry::AddTypeAlias(const QString& name, const QString& typeText)
{
    // Only the text is recorded here; Resolve parses and binds it. The alias symbol therefore does
    // not exist until Resolve runs, and the text may name types registered after this call.
    PendingMember p;
    p.kind = PendingMember::Alias;
    p.name = name;
    p.text = typeText;
    m_pending.push_back(std::move(p));
}

ClassBinder Registry::AddInterface(const QString& name, const QString& guid, const QString& parent)
{
    ++counts().interfaces;
    ClassInfo* c = NewClass(name);
    c->isInterface = true;
    c->type->kind = TypeKind::Interface;
    c->guid = guid;
    // The parent is looked up immediately, so it must already be registered. A parent that has the
    // interface's own name is ignored: AddInterface("IUnknown", guid, "IUnknown") gives an
    // interface with no parent.
    if (!parent.isEmpty() && parent.compare(name, Qt::CaseInsensitive) != 0) {
        c->parent = FindClass(parent);
        if (!c->parent)
            error(name, QStringLiteral("Unknown parent interface '%1'").arg(parent));
    }
    Symbol s;
    s.kind = SymKind::Type;
    s.type = c->type;
    addSymbol(name, s);
    return ClassBinder(*this, c);
}

ClassBinder Registry::AddClass(const QString& name, const QString& parent, HostClassOps ops)
{
    ++counts().classes;
    ClassInfo* c = NewClass(name);
    c->isHost = true;
    c->ops = std::move(ops);
    // An empty parent means TObject. An unknown parent is logged and then replaced by TObject, so
    // registration can still go on. In either case the vtable is copied from TObject, not from the
    // parent.
    c->parent = parent.isEmpty() ? m_tobject : FindClass(parent);
    if (!c->parent) {
        error(name, QStringLiteral("Unknown ancestor class '%1'").arg(parent));
        c->parent = m_tobject;
    }
    c->vtable = m_tobject->vtable;
    Symbol s;
    s.kind = SymKind::Type;
    s.type = c->type;
    addSymbol(name, s);
    return ClassBinder(*this, c);
}

ClassBinder Registry::ExtendClass(const QString& name)
{
    // An unknown class name is logged and the binder falls back to TObject, so any methods added
    // through it land on TObject.
    ClassInfo* c = FindClass(name);
    if (!c) {
        error(name, QStringLiteral("Unknown class"));
        c = m_tobject;
    }
    return ClassBinder(*this, c);
}

void Registry::AddClassReference(const QString& name, const QString& className)
{
    ++counts().classReferences;
    AddTypeAlias(name, QStringLiteral("class of %1").arg(className));
}

// The header is parsed now only to get the name, kind and overload flag for the symbol. Parameter
// and result types stay empty until Resolve fills the signature from the saved header. The count
// goes up even when parsing fails and nothing is registered.
void Registry::AddRoutine(const QString& declaration, HostFn fn)
{
    ++counts().routines;
    std::vector<SyntaxError> se;
    Lexer lx(declaration);
    Parser p(lx.tokenize(), se);
    auto h = p.parseHeaderText();
    if (!h || !se.empty() || !lx.errors().empty()) {
        error(declaration, se.empty() ? QStringLiteral("Syntax error") : se.front().message);
        return;
    }
    Routine* r = NewRoutine();
    r->name = h->name;
    r->kind = h->kind;
    r->isOverload = h->isOverload;
    r->host = std::move(fn);
    Symbol s;
    s.kind = SymKind::Routines;
    s.routines.push_back(r);
    addSymbol(r->name, s);
    PendingMember pm;
    pm.kind = PendingMember::Routine;
    pm.text = declaration;
    pm.routine = r;
    pm.header = std::shared_ptr<RoutineHeader>(std::move(h));
    m_pending.push_back(std::move(pm));
}

// Variadic routines have no declaration text, signature or pending entry, and they are not
// counted. Each call simply creates a symbol that holds a host function.
void Registry::AddVariadicRoutine(const QString& name, HostFn fn, bool streaming)
{
    Routine* r = NewRoutine();
    r->name = name;
    r->variadic = true;
    r->streaming = streaming;
    r->host = std::move(fn);
    Symbol s;
    s.kind = SymKind::Routines;
    s.routines.push_back(r);
    addSymbol(name, s);
}

void Registry::AddVariable(const QString& declaration, std::function<Value()> get,
                           std::function<void(const Value&)> set)
{
    ++counts().variables;
    std::vector<SyntaxError> se;
    Lexer lx(declaration);
    Parser p(lx.tokenize(), se);
    auto vars = p.parseVarText();
    // The text must declare exactly one variable. Its type starts as Variant, and Resolve replaces
    // it with the declared type.
    if (vars.size() != 1 || !se.empty()) {
        error(declaration, QStringLiteral("Invalid variable declaration"));
        return;
    }
    m_hostVars.push_back(std::make_unique<HostVariable>());
    HostVariable* hv = m_hostVars.back().get();
    hv->name = vars[0].first;
    hv->get = std::move(get);
    hv->set = std::move(set);
    hv->type = m_variant;
    Symbol s;
    s.kind = SymKind::HostVar;
    s.hostVar = hv;
    addSymbol(hv->name, s);
    PendingMember pm;
    pm.kind = PendingMember::Variable;
    pm.text = declaration;
    pm.var = hv;
    m_pending.push_back(std::move(pm));
}

ClassBinder& ClassBinder::AddMethod(const QString& declaration, HostFn fn)
{
    ++m_reg.counts().methods;
    std::vector<SyntaxError> se;
    Lexer lx(declaration);
    Parser p(lx.tokenize(), se);
    auto h = p.parseHeaderText();
    if (!h || !se.empty() || !lx.errors().empty()) {
        m_reg.error(declaration, se.empty() ? QStringLiteral("Syntax error") : se.front().message);
        return *this;
    }
    Routine* r = m_reg.NewRoutine();
    r->name = h->name;
    r->kind = h->kind;
    r->owner = m_cls;
    r->isClassMethod = h->isClassMethod;
    r->isVirtual = h->isVirtual;
    r->isOverride = h->isOverride;
    r->isOverload = h->isOverload;
    r->isAbstract = h->isAbstract;
    r->defined = true;
    ClassInfo* owner = m_cls;
    // When a constructor runs through a class reference of a derived class, the wrapper walks from
    // that class up toward the owner and calls the first factory it finds. For example, if
    // TDerived (which has a factory) descends from TBase, TDerived.Create calls TDerived's
    // factory. The owner's own factory is never used, because the walk stops at the owner; fn runs
    // only if no class on the way has a factory.
    if (h->kind == RoutineKind::Constructor) {
        // a class reference of a derived class creates its own object (virtual constructor)
        r->host = [owner, fn](HostCall& hc) -> Value {
            if (hc.cls && hc.cls != owner)
                for (ClassInfo* c = hc.cls; c && c != owner; c = c->parent)
                    if (c->ops.factory)
                        return c->ops.factory(hc);
            return fn(hc);
        };
    } else {
        r->host = std::move(fn);
    }
    // Methods are keyed by their lowercased name, and each key holds a vector so that overloads
    // can share one name.
    m_cls->methods[r->name.toLower()].push_back(r);
    PendingMember pm;
    pm.kind = PendingMember::Method;
    pm.cls = m_cls;
    pm.text = declaration;
    pm.routine = r;
    pm.header = std::shared_ptr<RoutineHeader>(std::move(h));
    m_reg.m_pending.push_back(std::move(pm));
    return *this;
}

// The property is only parsed here. Resolve binds its accessors by name later, so the accessor
// methods may be added to the binder after the property, provided this happens before Resolve.
ClassBinder& ClassBinder::AddProperty(const QString& declaration)
{
    ++m_reg.counts().properties;
    std::vector<SyntaxError> se;
    Lexer lx(declaration);
    Parser p(lx.tokenize(), se);
    PropertyDecl d = p.parsePropertyText();
    if (!se.empty() || d.name.isEmpty() || !d.type) {
        m_reg.error(declaration, se.empty() ? QStringLiteral("Syntax error") : se.front().message);
        return *this;
    }
    PendingMember pm;
    pm.kind = PendingMember::Property;
    pm.cls = m_cls;
    pm.text = declaration;
    pm.prop = std::make_shared<PropertyDecl>(std::move(d));
    m_reg.m_pending.push_back(std::move(pm));
    return *this;
}

// Builds matching declaration texts. For class TList, name Items, type Integer and index "I:
// Integer" the getter is "function TList_GetItems(I: Integer): Integer;", the setter is "procedure
// TList_PutItems(I: Integer; const Value: Integer);" and the property is "property Items[I:
// Integer]: Integer read TList_GetItems write TList_PutItems". The suffix is appended verbatim.
AccessorDeclarations ClassBinder::AccessorDeclarationsOf(const QString& className, const QString& name,
                                                         const QString& type, bool readable, bool writable,
                                                         const QString& index, const QString& suffix)
{
    const QString getter = className + QStringLiteral("_Get") + name;
    const QString setter = className + QStringLiteral("_Put") + name;
    AccessorDeclarations out;
    if (readable)
        out.getter = QStringLiteral("function %1%2: %3;")
                         .arg(getter, index.isEmpty() ? QString() : QStringLiteral("(%1)").arg(index), type);
    if (writable)
        out.setter = QStringLiteral("procedure %1(%2const Value: %3);")
                         .arg(setter, index.isEmpty() ? QString() : index + QStringLiteral("; "), type);
    out.property = QStringLiteral("property %1%2: %3")
                       .arg(name, index.isEmpty() ? QString() : QStringLiteral("[%1]").arg(index), type);
    if (readable)
        out.property += QStringLiteral(" read ") + getter;
    if (writable)
        out.property += QStringLiteral(" write ") + setter;
    out.property += suffix;
    return out;
}

ClassBinder& ClassBinder::AddAccessorProperty(const QString& name, const QString& type, HostFn get,
                                              HostFn put, const QString& index, const QString& suffix)
{
    const AccessorDeclarations texts =
        AccessorDeclarationsOf(m_cls->name, name, type, bool(get), bool(put), index, suffix);
    // With neither accessor given, nothing is registered. Otherwise the methods are added before
    // the property, so the names the property refers to already exist when Resolve binds them.
    if (!get && !put) {
        m_reg.error(texts.property, QStringLiteral("A property needs a read or a write accessor"));
        return *this;
    }
    if (get)
        AddMethod(texts.getter, std::move(get));
    if (put)
        AddMethod(texts.setter, std::move(put));
    return AddProperty(texts.property);
}

bool Registry::Resolve()
{
    // Returns false whenever any registry error has been recorded, including errors logged by
    // earlier Add calls, even if nothing is left to resolve.
    if (m_pending.empty())
        return m_errors.empty();
    std::vector<PendingMember> pending;
    // Pending entries are taken out before processing and handled in registration order, so each
    // entry is resolved once and a later call sees only entries added since.
    pending.swap(m_pending);
    // A throwaway Program on this registry supplies the interpreter each Resolver needs.
    Program scratch(*this);
    ProgramData& data = *m_data;
    for (auto& pm : pending) {
        std::vector<CompileError> errs;
        // Each entry gets a fresh Resolver with its own error list. After the switch, its messages
        // are copied into the registry's errors with the entry's text attached.
        Resolver res(*this, data, scratch.GetInterpreter(), errs, QStringLiteral("registry"));
        switch (pm.kind) {
        case PendingMember::Alias: {
            std::vector<SyntaxError> se;
            Lexer lx(pm.text);
            Parser p(lx.tokenize(), se);
            TypeExprP te = p.parseTypeText();
            if (!te || !se.empty()) {
                error(pm.text, QStringLiteral("Invalid type"));
                break;
            }
            // A Named or ClassOf expression refers to an existing type and is passed no name. For
            // any other type expression, such as an array or a set, the alias name is passed to
            // resolveType.
            Type* t = res.resolveType(
                te.get(),
                te->kind == TypeExprKind::Named || te->kind == TypeExprKind::ClassOf ? QString() : pm.name);
            Symbol s;
            s.kind = SymKind::Type;
            s.type = t;
            addSymbol(pm.name, s);
            break;
        }
        case PendingMember::Routine:
        case PendingMember::Method:
            res.fillSignature(pm.routine->signature, *pm.header);
            if (pm.header->kind == RoutineKind::Function && !pm.routine->signature.result)
                error(pm.text, QStringLiteral("Function result type expected"));
            break;
        case PendingMember::Variable: {
            std::vector<SyntaxError> se;
            Lexer lx(pm.text);
            Parser p(lx.tokenize(), se);
            auto vars = p.parseVarText();
            // If the text no longer parses, the variable keeps its Variant type.
            if (!vars.empty())
                pm.var->type = res.resolveType(vars[0].second.get());
            break;
        }
        case PendingMember::Property: {
            PropertyDecl& d = *pm.prop;
            m_props.push_back(std::make_unique<PropertyInfo>());
            PropertyInfo* pi = m_props.back().get();
            pi->name = d.name;
            pi->type = res.resolveType(d.type.get());
            // Index parameter types are resolved position by position, pairing each index
            // parameter with the type expression at the same position.
            for (size_t k = 0; k < d.indexParams.size(); ++k) {
                Param ip = d.indexParams[k];
                ip.type = res.resolveType(d.indexTypes[k].get());
                pi->index.push_back(ip);
            }
            auto accessor = [&](const QString& n, bool write) -> Routine* {
                if (n.isEmpty())
                    return nullptr;
                const std::vector<Routine*>* ms = pm.cls->findMethods(n.toLower());
                if (!ms) {
                    error(pm.text, QStringLiteral("Accessor '%1' is not registered").arg(n));
                    return nullptr;
                }
                for (Routine* r : *ms)
                    if (r->signature.params.size() == pi->index.size() + (write ? 1 : 0))
                        return r;
                error(pm.text, QStringLiteral("Accessor '%1' has the wrong parameters").arg(n));
                return nullptr;
            };
            pi->getter = accessor(d.readName, false);
            pi->setter = accessor(d.writeName, true);
            // If several default properties are registered on one class, the one resolved last is
            // the class's default property.
            if (d.isDefault) {
                pi->isDefault = true;
                pm.cls->defaultProperty = pi;
            }
            pm.cls->properties.insert(d.name.toLower(), pi);
            break;
        }
        }
        for (auto& e : errs)
            error(pm.text, e.message);
    }
    return m_errors.empty();
}

ClassInfo* Registry::FindClass(const QString& name) const
{
    auto it = m_symbols.constFind(name.toLower());
    // Accepts only Type symbols that carry a class. Class reference types also carry a class, so
    // they are rejected separately.
    if (it == m_symbols.constEnd() || it->kind != SymKind::Type || !it->type->cls)
        return nullptr;
    if (it->type->kind == TypeKind::ClassRef)
        return nullptr;
    return it->type->cls;
}

Type* Registry::FindType(const QString& name) const
{
    auto it = m_symbols.constFind(name.toLower());
    return it == m_symbols.constEnd() || it->kind != SymKind::Type ? nullptr : it->type;
}

Type* Registry::BuiltinType(TypeKind kind) const
{
    // Maps a kind to its canonical type. Every kind that is not listed, such as Enum or Set, gives
    // the void type.
    switch (kind) {
    case TypeKind::Integer:
        return m_integer;
    case TypeKind::Boolean:
        return m_boolean;
    case TypeKind::Char:
        return m_char;
    case TypeKind::String:
        return m_string;
    case TypeKind::Float:
        return m_double;
    case TypeKind::Currency:
        return m_currency;
    case TypeKind::Variant:
        return m_variant;
    case TypeKind::Pointer:
        return m_pointer;
    default:
        return m_void;
    }
}

ClassInfo* Registry::ClassForName(const QString& name) const
{
    // Looks up a case-insensitive name in the exception class table only; any other name gives
    // nullptr.
    return m_exceptionClasses.value(name.toLower(), nullptr);
}

Value Registry::Wrap(void* object, ClassInfo* cls, bool isQObject)
{
    if (!object)
        return Value::Nil();
    // The host part of a script object derived from a host class: the script object itself.
    for (HostBox* b : liveBoxes().values(object))
        if (b->derived && b->Valid()) {
            ++b->refCount;
            return Value::Boxed(ValueKind::Host, b);
        }
    auto* box = new HostBox;
    box->ptr = object;
    // A null class falls back to TObject.
    box->cls = cls ? cls : m_tobject;
    box->isQObject = isQObject;
    if (isQObject)
        box->qobject = static_cast<QObject*>(object);
    liveBoxes().insert(object, box);
    return Value::Boxed(ValueKind::Host, box);
}

Value Registry::WrapQObject(QObject* object)
{
    if (!object)
        return Value::Nil();
    ClassInfo* cls = nullptr;
    // Walks from the most derived meta-object upward. At each level it checks the meta-object
    // table first, then a registered class with the unqualified class name ("ns::TFoo" becomes
    // "TFoo"). If nothing matches, the object is wrapped as TObject.
    for (const QMetaObject* mo = object->metaObject(); mo && !cls; mo = mo->superClass()) {
        cls = m_byMeta.value(mo, nullptr);
        if (!cls)
            cls = FindClass(QString::fromLatin1(mo->className()).section(QLatin1String("::"), -1));
    }
    return Wrap(object, cls, true);
}

void Registry::ObjectDestroyed(void* object)
{
    // Every box for the object is marked dead but left in place. A box leaves the map only when it
    // is deleted.
    for (HostBox* b : liveBoxes().values(object))
        b->alive = false;
}

void Registry::AdoptHostObject(const Value& derived, const Value& made)
{
    // derived is a script object whose host part comes from a host constructor. made must be a
    // live host value with a non-null pointer, or an EInvalidOperation naming the derived class is
    // thrown.
    HostBox* d = derived.Host();
    if (made.kind != ValueKind::Host || !made.box || !made.Host()->ptr || !made.Host()->Valid())
        throw rtl::EInvalidOperation(
            QStringLiteral("The host constructor made no %1 object").arg(d->cls ? d->cls->name : QString()));
    const HostBox* m = made.Host();
    if (m == d)
        return;
    // The derived box takes over the host pointer and is listed under it, so later Wraps of that
    // pointer return the script object. For a QObject, the script value is also stored on it as a
    // dynamic property.
    d->ptr = m->ptr;
    d->isQObject = m->isQObject;
    d->qobject = m->qobject;
    d->alive = true;
    liveBoxes().insert(d->ptr, d);
    if (d->isQObject && d->qobject)
        d->qobject->setProperty("ozyScriptObject", QVariant::fromValue(derived));
}

// --- host boundary ----------------------------------------------------------------------

QVariant ToVariant(const Value& v, const Type* declared)
{
    // Integers inside the 32-bit range become int and larger ones become qlonglong: 5 gives int,
    // while 5000000000 gives qlonglong. A Float declared as a date-time type becomes a date-time.
    // Lists convert each item using the declared element type.
    switch (v.kind) {
    case ValueKind::Empty:
        return QVariant();
    case ValueKind::Null:
        return rtl::Null();
    case ValueKind::Int:
        if (v.intValue >= INT32_MIN && v.intValue <= INT32_MAX)
            return QVariant(int(v.intValue));
        return QVariant(qlonglong(v.intValue));
    case ValueKind::Bool:
        return QVariant(bool(v.intValue));
    case ValueKind::Char:
        return QVariant(QString(QChar(char16_t(v.intValue))));
    case ValueKind::Float:
        if (declared && declared->isDateTime)
            return QVariant(rtl::SerialToDateTime(v.floatValue));
        return QVariant(v.floatValue);
    case ValueKind::Cur:
        return QVariant::fromValue(rtl::Currency::FromRaw(v.intValue));
    case ValueKind::Str:
        return QVariant(v.Str());
    case ValueKind::List: {
        QVariantList l;
        if (v.box)
            for (auto& x : v.List()->items)
                l << ToVariant(x, declared && declared->elementType ? declared->elementType : nullptr);
        return l;
    }
    case ValueKind::Host:
        if (v.box && v.Host()->isQObject)
            return rtl::VarFromObject(v.Host()->qobject.data());
        return QVariant::fromValue(v);
    case ValueKind::Obj:
        if (!v.box)
            return QVariant();
        return QVariant::fromValue(v);
    default:
        return QVariant::fromValue(v);
    }
}

// Used only for the final coercion to the target type in FromVariant.
Value convert(const Value& v, const Type* to);

Value FromVariant(const QVariant& q, const Type* target, Registry& reg)
{
    Value v;
    // A QVariant that already holds a Value passes through unchanged, and an invalid QVariant
    // gives an Empty Value.
    if (q.canConvert<Value>() && q.userType() == qMetaTypeId<Value>()) {
        v = q.value<Value>();
    } else if (!q.isValid()) {
        v = Value();
    } else {
        switch (q.typeId()) {
        case QMetaType::Nullptr:
            v = Value::Null();
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
        case QMetaType::Long:
            v = Value::Integer(q.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            v = Value::Real(q.toDouble());
            break;
        case QMetaType::Bool:
            v = Value::Boolean(q.toBool());
            break;
        case QMetaType::QString:
            v = Value::String(q.toString());
            break;
        case QMetaType::QChar:
            v = Value::Char(q.toChar().unicode());
            break;
        case QMetaType::QDateTime:
            v = Value::Real(rtl::DateTimeToSerial(q.toDateTime()));
            break;
        case QMetaType::QDate:
            v = Value::Real(rtl::DateToSerial(q.toDate()));
            break;
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            auto* box = new ListBox;
            v = Value::Boxed(ValueKind::List, box);
            const Type* elem = target && target->elementType ? target->elementType : nullptr;
            for (const QVariant& x : q.toList())
                box->items.push_back(FromVariant(x, elem, reg));
            break;
        }
        default:
            // Other user types are tried in order: Currency, ObjectRef, then QObject*. Anything
            // left becomes a string through QVariant::toString.
            if (q.userType() == qMetaTypeId<rtl::Currency>())
                v = Value::Currency(q.value<rtl::Currency>().Raw());
            else if (q.userType() == qMetaTypeId<rtl::ObjectRef>())
                v = reg.WrapQObject(q.value<rtl::ObjectRef>().object.data());
            else if (QObject* o = q.value<QObject*>())
                v = reg.WrapQObject(o);
            else
                v = Value::String(q.toString());
        }
    }
    // With no target, or a Variant or Void target, the value is returned without coercion.
    if (!target || target->kind == TypeKind::Variant || target->kind == TypeKind::Void)
        return v;
    // An array target accepts a list as it is. Any other value is wrapped as it came into a
    // one-element list, and Empty gives an empty list: 7 for an array of Integer becomes [7].
    if (target->kind == TypeKind::OpenArray || target->kind == TypeKind::DynArray ||
        target->kind == TypeKind::ArrayOfConst) {
        if (v.kind == ValueKind::List)
            return v;
        auto* box = new ListBox;
        if (v.kind != ValueKind::Empty)
            box->items.push_back(v);
        return Value::Boxed(ValueKind::List, box);
    }
    return convert(v, target);
}

} // namespace pascal
