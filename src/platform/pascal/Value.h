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

enum class VT : std::uint8_t {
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
    int rc = 1;
    virtual ~Heap() = default;
};

struct StrBox final : Heap
{
    QString s;
    explicit StrBox(QString v) : s(std::move(v)) {}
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
    VT t = VT::Empty;
    union {
        std::int64_t i;
        double f;
        Heap* h;
        void* p;
        Value* ref;
    };

    Value() : i(0) {}
    static Value integer(std::int64_t v)
    {
        Value r;
        r.t = VT::Int;
        r.i = v;
        return r;
    }
    static Value real(double v)
    {
        Value r;
        r.t = VT::Float;
        r.f = v;
        return r;
    }
    static Value boolean(bool v)
    {
        Value r;
        r.t = VT::Bool;
        r.i = v;
        return r;
    }
    static Value chr(char16_t c)
    {
        Value r;
        r.t = VT::Char;
        r.i = c;
        return r;
    }
    static Value currency(std::int64_t raw)
    {
        Value r;
        r.t = VT::Cur;
        r.i = raw;
        return r;
    }
    static Value null()
    {
        Value r;
        r.t = VT::Null;
        return r;
    }
    static Value string(QString s)
    {
        Value r;
        r.t = VT::Str;
        r.h = new StrBox(std::move(s));
        return r;
    }
    static Value nil()
    {
        Value r;
        r.t = VT::Obj;
        r.h = nullptr;
        return r;
    }
    static Value classRef(ClassInfo* c)
    {
        Value r;
        r.t = VT::ClassRef;
        r.p = c;
        return r;
    }
    static Value proc(Routine* rt)
    {
        Value r;
        r.t = VT::Proc;
        r.p = rt;
        return r;
    }
    static Value pointer(void* q)
    {
        Value r;
        r.t = VT::Ptr;
        r.p = q;
        return r;
    }
    static Value reference(Value* v)
    {
        Value r;
        r.t = VT::Ref;
        r.ref = v;
        return r;
    }
    static Value heap(VT t, Heap* h)
    {
        Value r;
        r.t = t;
        r.h = h;
        return r;
    }

    bool isHeap() const { return t >= VT::Str; }
    Value(const Value& o) : t(o.t), i(o.i)
    {
        if (isHeap() && h)
            ++h->rc;
    }
    Value(Value&& o) noexcept : t(o.t), i(o.i) { o.t = VT::Empty; }
    Value& operator=(const Value& o)
    {
        if (o.isHeap() && o.h)
            ++o.h->rc;
        release();
        t = o.t;
        i = o.i;
        return *this;
    }
    Value& operator=(Value&& o) noexcept
    {
        if (this != &o) {
            release();
            t = o.t;
            i = o.i;
            o.t = VT::Empty;
        }
        return *this;
    }
    ~Value() { release(); }
    void release()
    {
        if (isHeap() && h && --h->rc == 0)
            delete h;
        t = VT::Empty;
    }

    // Accessors (the checker guarantees the tags).
    const QString& str() const;
    ListBox* list() const;
    ObjBox* obj() const;
    HostBox* host() const { return static_cast<HostBox*>(h); }
    SetBox* set() const { return static_cast<SetBox*>(h); }
    MethodBox* method() const;
    bool isNilObject() const { return (t == VT::Obj || t == VT::Host || t == VT::Method) && !h; }
};

// Boxes holding values: defined once Value is complete.
struct ListBox final : Heap
{
    std::vector<Value> v;
};

struct ObjBox final : Heap
{
    ClassInfo* cls = nullptr;
    std::vector<Value> f;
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
    return static_cast<ListBox*>(h);
}
inline ObjBox* Value::obj() const
{
    return static_cast<ObjBox*>(h);
}
inline MethodBox* Value::method() const
{
    return static_cast<MethodBox*>(h);
}

inline const QString& Value::str() const
{
    static const QString empty;
    return t == VT::Str && h ? static_cast<StrBox*>(h)->s : empty;
}

// Copy-on-write helpers for the value types.
ListBox* uniqueList(Value& v);
QString& uniqueStr(Value& v);
SetBox* uniqueSet(Value& v);

} // namespace pascal
