// TObject, the exception classes and the interface roots every script sees.
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/Format.h"

namespace pascal {

namespace {
// Finds the class behind a script object, a host object or a class reference, so the TObject
// methods work whether they are called on an instance or on a class. A nil object or any other
// kind yields nullptr.
ClassInfo* runtimeClassOf(const Value& v)
{
    if (v.kind == ValueKind::Obj && v.box)
        return v.Obj()->cls;
    if (v.kind == ValueKind::Host && v.box)
        return v.Host()->cls;
    if (v.kind == ValueKind::ClassRef)
        return static_cast<ClassInfo*>(v.address);
    return nullptr;
}
} // namespace

// The order of steps matters. TObject is created first because later classes copy its vtable and
// name it as their parent. Exception must exist before the table of subclasses, whose parents are
// looked up by lower-cased name in m_exceptionClasses.
void Registry::installObjectClasses()
{
    m_tobject = NewClass(QStringLiteral("TObject"));
    Symbol s;
    s.kind = SymKind::Type;
    s.type = m_tobject->type;
    addSymbol(m_tobject->name, s);
    Symbol tc;
    tc.kind = SymKind::Type;
    tc.type = m_tobject->refType;
    // TClass is registered as TObject's class-reference type, which is the type used by the
    // ClassType, ClassParent and InheritsFrom signatures.
    addSymbol(QStringLiteral("TClass"), tc);

    ClassBinder obj(*this, m_tobject);
    obj.AddMethod(QStringLiteral("constructor Create;"), [](HostCall&) { return Value(); });
    obj.AddMethod(QStringLiteral("destructor Destroy; virtual;"), [](HostCall&) { return Value(); });
    // Methods are keyed by lower-case name. front() is used because Destroy was added on the line
    // just above.
    Routine* destroy = m_tobject->methods.value(QStringLiteral("destroy")).front();
    destroy->vtableSlot = 0;
    destroy->isVirtual = true;
    // Destroy takes vtable slot 0. Every class below copies this vtable, so slot 0 is Destroy in
    // each of them.
    m_tobject->vtable.push_back(destroy);
    obj.AddMethod(QStringLiteral("procedure Free;"), [](HostCall& hc) {
        // Free on a nil object returns quietly. Any other self is handed to the interpreter's
        // destroyObject.
        if (hc.self.kind == ValueKind::Obj && !hc.self.box)
            return Value();
        hc.program->GetInterpreter().destroyObject(hc.self);
        return Value();
    });
    obj.AddMethod(QStringLiteral("function ClassName: string;"), [](HostCall& hc) {
        ClassInfo* c = runtimeClassOf(hc.self);
        // ClassName on nil raises EAccessViolation, whereas ClassType simply returns a reference
        // to a null class.
        if (!c)
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        return Value::String(c->name);
    });
    obj.AddMethod(QStringLiteral("function ClassType: TClass;"),
                  [](HostCall& hc) { return Value::ClassRef(runtimeClassOf(hc.self)); });
    obj.AddMethod(QStringLiteral("function InheritsFrom(AClass: TClass): Boolean;"), [](HostCall& hc) {
        ClassInfo* c = runtimeClassOf(hc.self);
        // The class argument is read from the value's address. The result is False when either
        // side is null, instead of raising an error.
        auto* other = static_cast<ClassInfo*>(hc.Arg(0).address);
        return Value::Boolean(c && other && c->inheritsFrom(other));
    });
    // Marking ClassName as a class method after it is added lets it be called on a class
    // reference. runtimeClassOf handles that case through ClassRef.
    for (Routine* r : m_tobject->methods.value(QStringLiteral("classname")))
        r->isClassMethod = true;
    obj.AddMethod(QStringLiteral("function ClassParent: TClass;"), [](HostCall& hc) {
        ClassInfo* c = runtimeClassOf(hc.self);
        if (!c)
            throw rtl::EAccessViolation(QStringLiteral("Access violation: the object is nil"));
        return Value::ClassRef(c->parent);
    });
    for (Routine* r : m_tobject->methods.value(QStringLiteral("inheritsfrom")))
        r->isClassMethod = true;
    for (Routine* r : m_tobject->methods.value(QStringLiteral("classparent")))
        r->isClassMethod = true;

    // interfaces
    AddInterface(QStringLiteral("IUnknown"), QStringLiteral("{00000000-0000-0000-C000-000000000046}"),
                 QString());
    Symbol ii;
    ii.kind = SymKind::Type;
    ii.type = FindClass(QStringLiteral("IUnknown"))->type;
    // IInterface is only a second symbol for IUnknown's type, not a separate class.
    addSymbol(QStringLiteral("IInterface"), ii);
    ClassInfo* tio = NewClass(QStringLiteral("TInterfacedObject"));
    tio->parent = m_tobject;
    tio->vtable = m_tobject->vtable;
    // TInterfacedObject inherits from TObject, shares its vtable, and lists IUnknown as an
    // implemented interface. It gets no methods of its own here.
    tio->interfaces.push_back(FindClass(QStringLiteral("IUnknown")));
    Symbol ts;
    ts.kind = SymKind::Type;
    ts.type = tio->type;
    addSymbol(tio->name, ts);
    ClassInfo* tpers = NewClass(QStringLiteral("TPersistent"));
    tpers->parent = m_tobject;
    tpers->vtable = m_tobject->vtable;
    // The same Symbol ts is reused, with only its type switched to TPersistent.
    ts.type = tpers->type;
    addSymbol(tpers->name, ts);

    // exceptions: Message is field 0
    m_exception = NewClass(QStringLiteral("Exception"));
    m_exception->parent = m_tobject;
    m_exception->vtable = m_tobject->vtable;
    m_exception->isException = true;
    // FMessage is field index 0 and starts as an empty string. Both constructors and the Message
    // property address it by that index.
    m_exception->fields.push_back({QStringLiteral("FMessage"), m_string, 0});
    m_exception->fieldInit.push_back(Value::String(QString()));
    Symbol es;
    es.kind = SymKind::Type;
    es.type = m_exception->type;
    addSymbol(m_exception->name, es);
    m_exceptionClasses.insert(QStringLiteral("exception"), m_exception);
    ClassBinder ex(*this, m_exception);
    ex.AddMethod(QStringLiteral("constructor Create(const Msg: string);"), [](HostCall& hc) {
        // The message is stored only when self is a live object, so a nil or non-object self is
        // left untouched.
        if (hc.self.kind == ValueKind::Obj && hc.self.box)
            hc.self.Obj()->fields[0] = Value::String(hc.StringArg(0));
        return Value();
    });
    ex.AddMethod(QStringLiteral("constructor CreateFmt(const Msg: string; const Args: array of const);"),
                 [](HostCall& hc) {
                     if (hc.self.kind == ValueKind::Obj && hc.self.box)
                         hc.self.Obj()->fields[0] =
                             Value::String(rtl::Format(hc.StringArg(0), ToVariant(hc.Arg(1)).toList()));
                     return Value();
                 });
    // m_props owns the PropertyInfo through a unique_ptr. The class's property map holds only the
    // raw pointer, under the lower-case key.
    m_props.push_back(std::make_unique<PropertyInfo>());
    PropertyInfo* msg = m_props.back().get();
    msg->name = QStringLiteral("Message");
    msg->type = m_string;
    // Message reads and writes field 0 directly, with no getter or setter routine.
    msg->readField = 0;
    msg->writeField = 0;
    m_exception->properties.insert(QStringLiteral("message"), msg);

    // Each entry is a name and its parent. A parent must appear earlier in the list, or be
    // Exception, for the lookup in the loop to find it.
    const std::pair<const char*, const char*> classes[] = {
        {"EAbort", "Exception"},
        {"EConvertError", "Exception"},
        {"EAssertionFailed", "Exception"},
        {"EListError", "Exception"},
        {"EStringListError", "Exception"},
        {"EVariantError", "Exception"},
        {"EVariantTypeCastError", "EVariantError"},
        {"EInOutError", "Exception"},
        {"EFileStreamError", "Exception"},
        {"EFCreateError", "EFileStreamError"},
        {"EFOpenError", "EFileStreamError"},
        {"EReadError", "Exception"},
        {"EWriteError", "Exception"},
        {"EIntError", "Exception"},
        {"EDivByZero", "EIntError"},
        {"ERangeError", "EIntError"},
        {"EIntOverflow", "EIntError"},
        {"EMathError", "Exception"},
        {"EInvalidOp", "EMathError"},
        {"EZeroDivide", "EMathError"},
        {"EOverflow", "EMathError"},
        {"EInvalidCast", "Exception"},
        {"EInvalidPointer", "Exception"},
        {"EAccessViolation", "Exception"},
        {"EOutOfMemory", "Exception"},
        {"EInvalidOperation", "Exception"},
        {"EComponentError", "Exception"},
        {"EOSError", "Exception"},
        {"ENotSupportedException", "Exception"},
        {"EArgumentException", "Exception"},
        {"EArgumentOutOfRangeException", "EArgumentException"},
        {"EDatabaseError", "Exception"},
        {"EStackOverflow", "Exception"},
        {"EScriptStopped", "Exception"},
    };
    for (auto& [name, parent] : classes) {
        ClassInfo* c = NewClass(QString::fromLatin1(name));
        // An unknown parent name makes QHash::value return nullptr, which leaves the class with no
        // parent.
        c->parent = m_exceptionClasses.value(QString::fromLatin1(parent).toLower());
        c->vtable = m_tobject->vtable;
        c->isException = true;
        // Copying Exception's fields and initial values makes field 0 FMessage in every subclass,
        // which is what the inherited constructors and the Message property expect.
        c->fields = m_exception->fields;
        c->fieldInit = m_exception->fieldInit;
        Symbol cs;
        cs.kind = SymKind::Type;
        cs.type = c->type;
        addSymbol(c->name, cs);
        // Registering each new class under its lower-case name lets later entries, such as
        // EVariantTypeCastError, resolve it as their parent.
        m_exceptionClasses.insert(c->name.toLower(), c);
    }
}

} // namespace pascal
