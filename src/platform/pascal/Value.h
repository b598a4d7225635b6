#pragma once
// The interpreter's value: a 16-byte tagged union. Heap parts are reference counted;
// records and static arrays are copied on write, dynamic arrays and objects are shared.

#include <QPointer>
#include <QString>

#include <bitset>
#include <cstdint>
#include <exception>
#include <vector>

namespace pascal {

struct ClassInfo;
struct Routine;
struct Value;

enum class ValueKind : std::uint8_t {
    Empty,
    Null,
    Int,
    Float,
    Bool,
    Char,
    Cur,
    ClassRef,
    Proc,
    Ptr,
    Ref,
    // below: heap-backed
    Str,
    List,
    Obj,
    Host,
    Set,
    Method,
};

struct Heap
{
    int refCount = 1;
    virtual ~Heap() = default;
};

struct StrBox final : Heap
{
    QString text;
    explicit StrBox(QString v) : text(std::move(v)) {}
};

// A host object seen by scripts: checked, so a freed object raises instead of crashing.
// An object of a script class derived from a host class is a host box too: cls is the script
// class and fields hold the script part; ptr stays nullptr until the host constructor ran.
struct HostBox final : Heap
{
    void* ptr = nullptr;
    ClassInfo* cls = nullptr;
    QPointer<QObject> qobject; // watched when the object is a QObject
    bool isQObject = false;
    bool alive = true;
    bool derived = false;      // the object of a script class derived from a host class
    std::vector<Value> fields; // its script fields
    bool Valid() const { return alive && (!isQObject || !qobject.isNull()); }
    ~HostBox() override;
};

struct SetBox final : Heap
{
    std::bitset<256> bits;
};

struct MethodBox;
struct ListBox;
struct ObjBox;

struct Value
{
    ValueKind kind = ValueKind::Empty;
    union {
        std::int64_t intValue; // Int, Bool, Char, Cur (raw, scaled by 10,000)
        double floatValue;
        Heap* box;     // Str and the kinds after it; nullptr for nil
        void* address; // ClassRef, Proc, Ptr
        Value* ref;    // Ref: a var parameter's target
    };

    Value() : intValue(0) {}
    static Value Integer(std::int64_t v)
    {
        Value r;
        r.kind = ValueKind::Int;
        r.intValue = v;
        return r;
    }
    static Value Real(double v)
    {
        Value r;
        r.kind = ValueKind::Float;
        r.floatValue = v;
        return r;
    }
    static Value Boolean(bool v)
    {
        Value r;
        r.kind = ValueKind::Bool;
        r.intValue = v;
        return r;
    }
    static Value Char(char16_t c)
    {
        Value r;
        r.kind = ValueKind::Char;
        r.intValue = c;
        return r;
    }
    static Value Currency(std::int64_t raw)
    {
        Value r;
        r.kind = ValueKind::Cur;
        r.intValue = raw;
        return r;
    }
    static Value Null()
    {
        Value r;
        r.kind = ValueKind::Null;
        return r;
    }
    static Value String(QString s)
    {
        Value r;
        r.kind = ValueKind::Str;
        r.box = new StrBox(std::move(s));
        return r;
    }
    static Value Nil()
    {
        Value r;
        r.kind = ValueKind::Obj;
        r.box = nullptr;
        return r;
    }
    static Value ClassRef(ClassInfo* c)
    {
        Value r;
        r.kind = ValueKind::ClassRef;
        r.address = c;
        return r;
    }
    static Value Proc(Routine* rt)
    {
        Value r;
        r.kind = ValueKind::Proc;
        r.address = rt;
        return r;
    }
    static Value Pointer(void* q)
    {
        Value r;
        r.kind = ValueKind::Ptr;
        r.address = q;
        return r;
    }
    static Value Reference(Value* v)
    {
        Value r;
        r.kind = ValueKind::Ref;
        r.ref = v;
        return r;
    }
    static Value Boxed(ValueKind kind, Heap* box)
    {
        Value r;
        r.kind = kind;
        r.box = box;
        return r;
    }

    bool IsHeap() const { return kind >= ValueKind::Str; }
    Value(const Value& o) : kind(o.kind), intValue(o.intValue)
    {
        if (IsHeap() && box)
            ++box->refCount;
    }
    Value(Value&& o) noexcept : kind(o.kind), intValue(o.intValue) { o.kind = ValueKind::Empty; }
    Value& operator=(const Value& o)
    {
        if (o.IsHeap() && o.box)
            ++o.box->refCount;
        Release();
        kind = o.kind;
        intValue = o.intValue;
        return *this;
    }
    Value& operator=(Value&& o) noexcept
    {
        if (this != &o) {
            Release();
            kind = o.kind;
            intValue = o.intValue;
            o.kind = ValueKind::Empty;
        }
        return *this;
    }
    ~Value() { Release(); }
    void Release()
    {
        if (IsHeap() && box && --box->refCount == 0)
            delete box;
        kind = ValueKind::Empty;
    }

    // Accessors (the checker guarantees the tags).
    const QString& Str() const;
    ListBox* List() const;
    ObjBox* Obj() const;
    HostBox* Host() const { return static_cast<HostBox*>(box); }
    SetBox* Set() const { return static_cast<SetBox*>(box); }
    MethodBox* Method() const;
    bool IsNilObject() const
    {
        return (kind == ValueKind::Obj || kind == ValueKind::Host || kind == ValueKind::Method) && !box;
    }
};

// Boxes holding values: defined once Value is complete.
struct ListBox final : Heap
{
    std::vector<Value> items;
};

struct ObjBox final : Heap
{
    ClassInfo* cls = nullptr;
    std::vector<Value> fields;
    bool freed = false;
    std::exception_ptr hostException; // set when the object wraps a host exception
};

struct MethodBox final : Heap
{
    Value self;
    Routine* routine = nullptr;
};

inline ListBox* Value::List() const
{
    return static_cast<ListBox*>(box);
}
inline ObjBox* Value::Obj() const
{
    return static_cast<ObjBox*>(box);
}
inline MethodBox* Value::Method() const
{
    return static_cast<MethodBox*>(box);
}

inline const QString& Value::Str() const
{
    static const QString empty;
    return kind == ValueKind::Str && box ? static_cast<StrBox*>(box)->text : empty;
}

// Copy-on-write helpers for the value types.
ListBox* UniqueList(Value& v);
QString& UniqueStr(Value& v);
SetBox* UniqueSet(Value& v);

} // namespace pascal
