#pragma once
// Static types, routines and classes known to the checker and the interpreter.

#include "platform/pascal/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pascal {

struct Stmt;
struct Expr;
struct HostCall;

enum class TypeKind : std::uint8_t {
    Void,
    Integer,
    Boolean,
    Char,
    String,
    Float,
    Currency,
    Variant,
    Pointer,
    Enum,
    Set,
    Record,
    Array,
    DynArray,
    OpenArray,
    ArrayOfConst,
    Class,
    ClassRef,
    Interface,
    Proc,
    Nil,
};

struct Type;

struct FieldInfo
{
    QString name;
    Type* type = nullptr;
    int index = 0;
};

enum class ParamMode : std::uint8_t { Value, Var, Const, Out };

struct Param
{
    QString name;
    Type* type = nullptr; // nullptr: untyped (const/var without type)
    ParamMode mode = ParamMode::Value;
    bool hasDefault = false;
    Value defaultValue;
    bool byRef() const { return mode == ParamMode::Var || mode == ParamMode::Out; }
};

struct Signature
{
    std::vector<Param> params;
    Type* result = nullptr; // nullptr for procedures
    bool ofObject = false;  // method pointer
    int minArgs() const
    {
        int n = 0;
        for (auto& p : params)
            if (!p.hasDefault)
                ++n;
        return n;
    }
};

struct Type
{
    TypeKind kind = TypeKind::Void;
    QString name;
    std::int64_t lo = 0, hi = 0; // ordinal range; static array bounds
    bool isDateTime = false;     // TDateTime: a Double for the script, a date-time for the host
    bool isWide = false;
    int size = 8; // integer byte width (wrap-around of Byte/Word/...)
    bool isUnsigned = false;
    QStringList members;                  // enumeration
    Type* elementType = nullptr;          // set/array element
    Type* indexType = nullptr;            // static array index
    std::vector<FieldInfo> fields;        // record
    ClassInfo* cls = nullptr;             // class, class ref, interface
    std::shared_ptr<Signature> signature; // procedural type

    bool isOrdinal() const
    {
        return kind == TypeKind::Integer || kind == TypeKind::Boolean || kind == TypeKind::Char ||
               kind == TypeKind::Enum;
    }
    bool isNumeric() const
    {
        return kind == TypeKind::Integer || kind == TypeKind::Float || kind == TypeKind::Currency;
    }
    bool isObjectLike() const { return kind == TypeKind::Class || kind == TypeKind::Interface; }
    int fieldIndex(const QString& n) const
    {
        for (auto& f : fields)
            if (f.name.compare(n, Qt::CaseInsensitive) == 0)
                return f.index;
        return -1;
    }
};

QString TypeName(const Type* t);

// Host callable: receives the call (self, arguments) and returns the result.
using HostFn = std::function<Value(HostCall&)>;

enum class RoutineKind : std::uint8_t { Procedure, Function, Constructor, Destructor };

struct Routine
{
    QString name;
    RoutineKind kind = RoutineKind::Procedure;
    Signature signature;
    ClassInfo* owner = nullptr; // method of this class
    bool isClassMethod = false;
    bool isVirtual = false, isOverride = false, isAbstract = false, isOverload = false;
    bool isForward = false, defined = false;
    int vtableSlot = -1;
    // script routine
    Stmt* body = nullptr;
    int level = 0;     // nesting depth (1 = global routine)
    int frameSize = 0; // slots: params, Result, locals, temporaries
    int resultSlot = -1;
    int selfSlot = -1;
    Routine* parent = nullptr; // enclosing routine for nested routines
    // host routine
    HostFn host;
    int builtin = -1;             // index of a built-in of the run-time library
    bool variadic = false;        // any number of arguments of any type
    bool streaming = false;       // variadic: called once per argument, then once with none
    std::vector<Value> frameInit; // initial slot values: defaults of Result and locals
    bool plainFrameInit = false;  // frameInit holds no heap value: a call copies it as bytes
    int line = 0, col = 0;
    bool isFunction() const { return signature.result != nullptr; }
};

struct PropertyInfo
{
    QString name;
    Type* type = nullptr;
    std::vector<Param> index;  // indexed property parameters
    Routine* getter = nullptr; // methods (host or script) or nullptr
    Routine* setter = nullptr;
    int readField = -1, writeField = -1; // script field access
    bool isDefault = false;
};

struct HostClassOps
{
    // Creates the host object when a class reference of this class calls a virtual constructor.
    std::function<Value(HostCall&)> factory;
    std::function<void(void*)> destroy;
    bool isQObject = false;
};

struct ClassInfo
{
    QString name;
    ClassInfo* parent = nullptr;
    ClassInfo* hostBase = nullptr; // script class: its nearest host ancestor, if any
    bool isHost = false;
    bool isInterface = false;
    bool isException = false; // derives from Exception
    QString guid;
    Type* type = nullptr;                          // the class type
    Type* refType = nullptr;                       // class of this class
    std::vector<FieldInfo> fields;                 // all fields, inherited first
    QHash<QString, std::vector<Routine*>> methods; // lower-case name -> own overloads
    QHash<QString, PropertyInfo*> properties;      // lower-case name
    PropertyInfo* defaultProperty = nullptr;
    std::vector<Routine*> vtable;
    std::vector<ClassInfo*> interfaces;
    HostClassOps ops;
    std::vector<Value> fieldInit; // default field values of a new instance
    bool declared = false;        // full declaration seen (not just forward)
    int line = 0, col = 0;

    bool inheritsFrom(const ClassInfo* other) const
    {
        for (auto* c = this; c; c = c->parent)
            if (c == other)
                return true;
        return false;
    }
    const std::vector<Routine*>* findMethods(const QString& lname) const
    {
        for (auto* c = this; c; c = c->parent) {
            auto it = c->methods.constFind(lname);
            if (it != c->methods.constEnd())
                return &it.value();
        }
        return nullptr;
    }
    PropertyInfo* findProperty(const QString& lname) const
    {
        for (auto* c = this; c; c = c->parent) {
            auto it = c->properties.constFind(lname);
            if (it != c->properties.constEnd())
                return it.value();
        }
        return nullptr;
    }
    PropertyInfo* findDefaultProperty() const
    {
        for (auto* c = this; c; c = c->parent)
            if (c->defaultProperty)
                return c->defaultProperty;
        return nullptr;
    }
    int findField(const QString& n) const
    {
        for (int i = int(fields.size()) - 1; i >= 0; --i)
            if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

} // namespace pascal
