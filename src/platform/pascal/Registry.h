#pragma once
// The host's import table: namespaces, constants, enumerations, interfaces, classes,
// class references, routines, properties and variables, declared by Pascal text and
// bound to C++ callables. Filled once at start-up; every compiled program sees all of it.

#include "platform/pascal/Diagnostics.h"
#include "platform/pascal/Symbols.h"

#include <QVariant>

#include <memory>
#include <typeindex>

namespace pascal {

struct RoutineHeader;
struct PropertyDecl;
struct ProgramData;
class Registry;

// Pending declaration texts are checked when the first program compiles (or by resolve()),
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

class ClassBinder
{
public:
    ClassBinder(Registry& r, ClassInfo* c) : m_reg(r), m_cls(c) {}
    // A method, constructor or destructor by its declaration text.
    ClassBinder& method(const QString& declaration, HostFn fn);
    // "property P: T read C_GetP write C_PutP"; the accessors must be registered before.
    ClassBinder& property(const QString& declaration);
    ClassInfo* info() const { return m_cls; }

private:
    Registry& m_reg;
    ClassInfo* m_cls;
};

class Registry
{
public:
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The process-wide table the framework bindings fill.
    static Registry& global();

    void beginNamespace(const QString& name);
    bool hasNamespace(const QString& name) const;

    void constant(const QString& name, const QVariant& value);
    Type* enumeration(const QString& name, const QStringList& members);
    // A type by text: "Integer", "procedure(Sender: TObject) of object", "array of string".
    void typeAlias(const QString& name, const QString& typeText);
    ClassBinder interfaceType(const QString& name, const QString& guid,
                              const QString& parent = QStringLiteral("IUnknown"));
    ClassBinder hostClass(const QString& name, const QString& parent, HostClassOps ops = {});
    ClassBinder classOf(const QString& name); // an existing class, to add members
    void classReference(const QString& name, const QString& className);
    void routine(const QString& declaration, HostFn fn);
    // A routine that takes any number of arguments of any type (Write, WriteLn).
    // With streaming, the routine is called once per argument as each is evaluated, then once
    // with no argument, so output and side effects interleave as in Write/WriteLn.
    void variadicRoutine(const QString& name, HostFn fn, bool streaming = false);
    void variable(const QString& declaration, std::function<Value()> get,
                  std::function<void(const Value&)> set);

    // Checks every pending declaration; errors stay in errors().
    bool resolve();
    const std::vector<CompileError>& errors() const { return m_errors; }

    // Look-ups used by the checker and by the bindings.
    const SymbolTable& symbols() const { return m_symbols; }
    ClassInfo* findClass(const QString& name) const;
    Type* findType(const QString& name) const;
    Type* builtinType(TypeKind kind) const;
    Type* stringType() const { return m_string; }
    Type* integerType() const { return m_integer; }
    Type* int64Type() const { return m_int64; }
    Type* doubleType() const { return m_double; }
    Type* booleanType() const { return m_boolean; }
    Type* variantType() const { return m_variant; }
    Type* currencyType() const { return m_currency; }
    Type* charType() const { return m_char; }
    Type* pointerType() const { return m_pointer; }
    Type* nilType() const { return m_nil; }
    Type* voidType() const { return m_void; }
    Type* dateTimeType() const { return m_dateTime; }
    Type* arrayOfConstType() const { return m_arrayOfConst; }
    ClassInfo* objectClass() const { return m_tobject; }
    ClassInfo* exceptionClass() const { return m_exception; }
    ClassInfo* classForName(const QString& name) const; // exception classes by Delphi name

    // Host object handles.
    Value wrap(void* object, ClassInfo* cls, bool isQObject);
    Value wrapQObject(QObject* object); // most derived registered class
    ClassInfo* classFor(std::type_index t) const { return m_byType.value(t, nullptr); }
    void setClassType(ClassInfo* cls, std::type_index t) { m_byType.insert(t, cls); }
    static void objectDestroyed(void* object); // makes every handle to it invalid

    // Ownership of types and routines made by the checker.
    Type* newType(TypeKind kind, const QString& name = {});
    Routine* newRoutine();
    ClassInfo* newClass(const QString& name);

private:
    friend class ClassBinder;
    friend class Resolver;
    void addSymbol(const QString& name, Symbol s);
    void error(const QString& text, const QString& message);
    void installBuiltins();
    void installObjectClasses();
    Type* addBasic(const QString& name, TypeKind kind);

    SymbolTable m_symbols;
    QStringList m_namespaces;
    QString m_currentNamespace;
    std::vector<PendingMember> m_pending;
    std::vector<CompileError> m_errors;
    std::vector<std::unique_ptr<Type>> m_types;
    std::vector<std::unique_ptr<Routine>> m_routines;
    std::vector<std::unique_ptr<ClassInfo>> m_classes;
    std::vector<std::unique_ptr<HostVariable>> m_hostVars;
    std::vector<std::unique_ptr<PropertyInfo>> m_props;
    QHash<std::type_index, ClassInfo*> m_byType;
    std::unique_ptr<ProgramData> m_data; // types made while checking declaration texts
    QHash<QString, ClassInfo*> m_exceptionClasses;
    Type *m_string, *m_integer, *m_int64, *m_double, *m_boolean, *m_variant, *m_currency, *m_char, *m_pointer,
        *m_nil, *m_void, *m_dateTime, *m_arrayOfConst;
    ClassInfo* m_tobject = nullptr;
    ClassInfo* m_exception = nullptr;
};

// Conversions at the host boundary.
QVariant toVariant(const Value& v, const Type* declared = nullptr);
Value fromVariant(const QVariant& v, const Type* target, Registry& reg);

} // namespace pascal
