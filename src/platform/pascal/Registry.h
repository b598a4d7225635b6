#pragma once
// The host's import table: namespaces, constants, enumerations, interfaces, classes,
// class references, routines, properties and variables, declared by Pascal text and
// bound to C++ callables. Filled once at start-up; every compiled program sees all of it.

#include "platform/pascal/Diagnostics.h"
#include "platform/pascal/Symbols.h"

#include <QSet>
#include <QVariant>

#include <memory>
#include <typeindex>

namespace pascal {

struct RoutineHeader;
struct PropertyDecl;
struct ProgramData;
class Registry;

// Pending declaration texts are checked when the first program compiles (or by Resolve()),
// so a class may name types registered after it.
struct PendingMember
{
    enum Kind { Method, Routine, Property, Variable, Alias } kind;
    ClassInfo* cls = nullptr;
    QString text;
    QString name;
    HostFn fn;
    HostVariable* var = nullptr;
    ::pascal::Routine* routine = nullptr;
    std::shared_ptr<RoutineHeader> header;
    std::shared_ptr<PropertyDecl> prop;
    bool variadic = false;
};

// The texts of a property of class C with accessor methods; getter or setter is empty when
// the property has none.
struct AccessorDeclarations
{
    QString getter;
    QString setter;
    QString property;
};

class ClassBinder
{
public:
    ClassBinder(Registry& r, ClassInfo* c) : m_reg(r), m_cls(c) {}
    // A method, constructor or destructor by its declaration text.
    ClassBinder& AddMethod(const QString& declaration, HostFn fn);
    // "property P: T read C_GetP write C_PutP"; the accessors must be registered before.
    ClassBinder& AddProperty(const QString& declaration);
    // A property P: T with accessor methods of this class C, registered as
    //   "function C_GetP: T;"                  indexed: "function C_GetP(<index>): T;"
    //   "procedure C_PutP(const Value: T);"    indexed: "procedure C_PutP(<index>; const Value: T);"
    //   "property P: T read C_GetP write C_PutP<suffix>"  indexed: "property P[<index>]: T read ..."
    // Without get the property is write-only (no function, no read clause); without put it is
    // read-only (no procedure, no write clause); without both it is a registration error.
    // index is the parameter text ("Index: Integer", "const FieldName: string"); suffix ends
    // the property text ("; default;").
    ClassBinder& AddAccessorProperty(const QString& name, const QString& type, HostFn get, HostFn put = {},
                                     const QString& index = {}, const QString& suffix = {});
    // The texts AddAccessorProperty registers for class className.
    static AccessorDeclarations AccessorDeclarationsOf(const QString& className, const QString& name,
                                                       const QString& type, bool readable, bool writable,
                                                       const QString& index = {}, const QString& suffix = {});
    ClassInfo* Info() const { return m_cls; }

private:
    Registry& m_reg;
    ClassInfo* m_cls;
};

// What a registry's runtime may reach outside the program. Report expressions and other
// evaluations of outside text use PureFunctions: nothing that reads or writes files.
enum class TRuntimeAccess { Full, PureFunctions };

// What one namespace registered, for completeness checks of the bindings. Methods include
// the accessor methods registered for properties.
struct NamespaceCounts
{
    int constants = 0;
    int variables = 0;
    int enumerations = 0;
    int interfaces = 0;
    int classes = 0;
    int classReferences = 0;
    int methods = 0;
    int properties = 0;
    int routines = 0;
};

class Registry
{
public:
    explicit Registry(TRuntimeAccess access = TRuntimeAccess::Full);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The process-wide table the framework bindings fill.
    static Registry& Global();

    TRuntimeAccess RuntimeAccess() const { return m_access; }

    void BeginNamespace(const QString& name);
    bool HasNamespace(const QString& name) const;
    // For binding units that must register once per registry: true the first time a unit asks.
    bool FirstRegistration(const QString& unit)
    {
        const bool first = !m_registeredUnits.contains(unit);
        m_registeredUnits.insert(unit);
        return first;
    }
    NamespaceCounts Counts(const QString& ns) const { return m_counts.value(ns.toLower()); }
    QStringList Namespaces() const { return m_namespaces; }

    void AddConstant(const QString& name, const QVariant& value);
    Type* AddEnumeration(const QString& name, const QStringList& members);
    // A type by text: "Integer", "procedure(Sender: TObject) of object", "array of string".
    void AddTypeAlias(const QString& name, const QString& typeText);
    ClassBinder AddInterface(const QString& name, const QString& guid,
                             const QString& parent = QStringLiteral("IUnknown"));
    ClassBinder AddClass(const QString& name, const QString& parent, HostClassOps ops = {});
    ClassBinder ExtendClass(const QString& name); // an existing class, to add members
    void AddClassReference(const QString& name, const QString& className);
    void AddRoutine(const QString& declaration, HostFn fn);
    // A routine that takes any number of arguments of any type (Write, WriteLn).
    // With streaming, the routine is called once per argument as each is evaluated, then once
    // with no argument, so output and side effects interleave as in Write/WriteLn.
    void AddVariadicRoutine(const QString& name, HostFn fn, bool streaming = false);
    void AddVariable(const QString& declaration, std::function<Value()> get,
                     std::function<void(const Value&)> set);

    // Checks every pending declaration; errors stay in Errors().
    bool Resolve();
    const std::vector<CompileError>& Errors() const { return m_errors; }

    // Look-ups used by the checker and by the bindings.
    const SymbolTable& Symbols() const { return m_symbols; }
    ClassInfo* FindClass(const QString& name) const;
    Type* FindType(const QString& name) const;
    Type* BuiltinType(TypeKind kind) const;
    Type* StringType() const { return m_string; }
    Type* IntegerType() const { return m_integer; }
    Type* Int64Type() const { return m_int64; }
    Type* DoubleType() const { return m_double; }
    Type* BooleanType() const { return m_boolean; }
    Type* VariantType() const { return m_variant; }
    Type* CurrencyType() const { return m_currency; }
    Type* CharType() const { return m_char; }
    Type* PointerType() const { return m_pointer; }
    Type* NilType() const { return m_nil; }
    Type* VoidType() const { return m_void; }
    Type* DateTimeType() const { return m_dateTime; }
    Type* ArrayOfConstType() const { return m_arrayOfConst; }
    ClassInfo* ObjectClass() const { return m_tobject; }
    ClassInfo* ExceptionClass() const { return m_exception; }
    ClassInfo* ClassForName(const QString& name) const; // exception classes by Delphi name

    // Host object handles.
    Value Wrap(void* object, ClassInfo* cls, bool isQObject);
    Value WrapQObject(QObject* object); // most derived registered class
    ClassInfo* ClassFor(std::type_index t) const { return m_byType.value(t, nullptr); }
    void SetClassType(ClassInfo* cls, std::type_index t) { m_byType.insert(t, cls); }
    // A QObject class whose C++ name differs from its script name (a platform widget bound as
    // a class of the original component library): WrapQObject looks here before matching names.
    void SetClassMetaObject(ClassInfo* cls, const QMetaObject* meta) { m_byMeta.insert(meta, cls); }
    static void ObjectDestroyed(void* object); // makes every handle to it invalid
    // Gives an object of a script class derived from a host class (a host box without host
    // part yet) the host object that a host constructor made (`made`). A QObject keeps the
    // script part alive as long as it lives, so that handing it back to a script later gives
    // the same script object, fields and class.
    static void AdoptHostObject(const Value& derived, const Value& made);

    // Ownership of types and routines made by the checker.
    Type* NewType(TypeKind kind, const QString& name = {});
    Routine* NewRoutine();
    ClassInfo* NewClass(const QString& name);

private:
    friend class ClassBinder;
    friend class Resolver;
    void addSymbol(const QString& name, Symbol s);
    void error(const QString& text, const QString& message);
    void installBuiltins();
    void installObjectClasses();
    Type* addBasic(const QString& name, TypeKind kind);

    TRuntimeAccess m_access;
    SymbolTable m_symbols;
    QStringList m_namespaces;
    QString m_currentNamespace;
    QHash<QString, NamespaceCounts> m_counts;
    QSet<QString> m_registeredUnits;
    NamespaceCounts& counts() { return m_counts[m_currentNamespace.toLower()]; }
    friend class ClassBinder;
    std::vector<PendingMember> m_pending;
    std::vector<CompileError> m_errors;
    std::vector<std::unique_ptr<Type>> m_types;
    std::vector<std::unique_ptr<Routine>> m_routines;
    std::vector<std::unique_ptr<ClassInfo>> m_classes;
    std::vector<std::unique_ptr<HostVariable>> m_hostVars;
    std::vector<std::unique_ptr<PropertyInfo>> m_props;
    QHash<std::type_index, ClassInfo*> m_byType;
    QHash<const QMetaObject*, ClassInfo*> m_byMeta;
    std::unique_ptr<ProgramData> m_data; // types made while checking declaration texts
    QHash<QString, ClassInfo*> m_exceptionClasses;
    Type *m_string, *m_integer, *m_int64, *m_double, *m_boolean, *m_variant, *m_currency, *m_char, *m_pointer,
        *m_nil, *m_void, *m_dateTime, *m_arrayOfConst;
    ClassInfo* m_tobject = nullptr;
    ClassInfo* m_exception = nullptr;
};

// Conversions at the host boundary.
QVariant ToVariant(const Value& v, const Type* declared = nullptr);
Value FromVariant(const QVariant& v, const Type* target, Registry& reg);

} // namespace pascal
