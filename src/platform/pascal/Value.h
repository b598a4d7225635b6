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
struct HostBox final : Heap
{
    void* ptr = nullptr;
    ClassInfo* cls = nullptr;
    QPointer<QObject> qobject; // watched when the object is a QObject
    bool isQObject = false;
    bool alive = true;
    bool valid() const { return alive && (!isQObject || !qobject.isNull()); }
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
    static Value integer(std::int64_t v)
    {
        Value r;
        r.kind = ValueKind::Int;
        r.intValue = v;
        return r;
    }
    static Value real(double v)
    {
        Value r;
        r.kind = ValueKind::Float;
        r.floatValue = v;
        return r;
    }
    static Value boolean(bool v)
    {
        Value r;
        r.kind = ValueKind::Bool;
        r.intValue = v;
        return r;
    }
    static Value chr(char16_t c)
    {
        Value r;
        r.kind = ValueKind::Char;
        r.intValue = c;
        return r;
    }
    static Value currency(std::int64_t raw)
    {
        Value r;
        r.kind = ValueKind::Cur;
        r.intValue = raw;
        return r;
    }
    static Value null()
    {
        Value r;
        r.kind = ValueKind::Null;
        return r;
    }
    static Value string(QString s)
    {
        Value r;
        r.kind = ValueKind::Str;
        r.box = new StrBox(std::move(s));
        return r;
    }
    static Value nil()
    {
        Value r;
        r.kind = ValueKind::Obj;
        r.box = nullptr;
        return r;
    }
    static Value classRef(ClassInfo* c)
    {
        Value r;
        r.kind = ValueKind::ClassRef;
        r.address = c;
        return r;
    }
    static Value proc(Routine* rt)
    {
        Value r;
        r.kind = ValueKind::Proc;
        r.address = rt;
        return r;
    }
    static Value pointer(void* q)
    {
        Value r;
        r.kind = ValueKind::Ptr;
        r.address = q;
        return r;
    }
    static Value reference(Value* v)
    {
        Value r;
        r.kind = ValueKind::Ref;
        r.ref = v;
        return r;
    }
    static Value heap(ValueKind kind, Heap* box)
    {
        Value r;
        r.kind = kind;
        r.box = box;
        return r;
    }

    bool isHeap() const { return kind >= ValueKind::Str; }
    Value(const Value& o) : kind(o.kind), intValue(o.intValue)
    {
        if (isHeap() && box)
            ++box->refCount;
    }
    Value(Value&& o) noexcept : kind(o.kind), intValue(o.intValue) { o.kind = ValueKind::Empty; }
    Value& operator=(const Value& o)
    {
        if (o.isHeap() && o.box)
            ++o.box->refCount;
        release();
        kind = o.kind;
        intValue = o.intValue;
        return *this;
    }
    Value& operator=(Value&& o) noexcept
    {
        if (this != &o) {
            release();
            kind = o.kind;
            intValue = o.intValue;
            o.kind = ValueKind::Empty;
        }
        return *this;
    }
    ~Value() { release(); }
    void release()
    {
        if (isHeap() && box && --box->refCount == 0)
            delete box;
        kind = ValueKind::Empty;
    }

    // Accessors (the checker guarantees the tags).
    const QString& str() const;
    ListBox* list() const;
    ObjBox* obj() const;
    HostBox* host() const { return static_cast<HostBox*>(box); }
    SetBox* set() const { return static_cast<SetBox*>(box); }
    MethodBox* method() const;
    bool isNilObject() const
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

inline ListBox* Value::list() const
{
    return static_cast<ListBox*>(box);
}
inline ObjBox* Value::obj() const
{
    return static_cast<ObjBox*>(box);
}
inline MethodBox* Value::method() const
{
    return static_cast<MethodBox*>(box);
}

inline const QString& Value::str() const
{
    static const QString empty;
    return kind == ValueKind::Str && box ? static_cast<StrBox*>(box)->text : empty;
}

// Copy-on-write helpers for the value types.
ListBox* uniqueList(Value& v);
QString& uniqueStr(Value& v);
SetBox* uniqueSet(Value& v);

} // namespace pascal
