/*
 * Keeps one process-wide table, guarded by a mutex, that maps handles to strings and to routines,
 * so scripts receive table keys and never real addresses. RefString files a string under a fresh
 * handle; StringOf reads it and ReleaseString removes it. MakeMethod gives each distinct routine
 * one code handle, kept in two maps that point each way. Every lookup goes through HandleOf, which
 * turns a value that is not a pointer into 0, and 0 is never issued.
 */
#include "framework/ScriptBindings/App_Function/ScriptPointers.h"

#include "platform/rtl/Exceptions.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace scriptargs {

using namespace pascal;

namespace {

struct PointerTable
{
    QMutex mutex;
    // Handles count up from an odd base in steps of 16: never 0, never reused, and no
    // small integer a script could guess by accident.
    quintptr next = 0x5C000011;
    QHash<quintptr, QString> strings;
    QHash<quintptr, const Routine*> code;
    QHash<const Routine*, quintptr> codeHandles;
    quintptr NewHandle()
    {
        const quintptr h = next;
        next += 16;
        return h;
    }
};

PointerTable& Table()
{
    static PointerTable table;
    return table;
}

// Values other than Ptr map to 0 and so miss every table.
quintptr HandleOf(const Value& P)
{
    return P.kind == ValueKind::Ptr ? reinterpret_cast<quintptr>(P.address) : 0;
}

[[noreturn]] void Refuse(const QString& routine, const QString& what)
{
    throw rtl::EInvalidPointer(QStringLiteral("%1: the pointer is no live %2").arg(routine, what));
}

} // namespace

Value ScriptPointers::RefString(const QString& S)
{
    PointerTable& t = Table();
    QMutexLocker lock(&t.mutex);
    const quintptr h = t.NewHandle();
    t.strings.insert(h, S);
    return Value::Pointer(reinterpret_cast<void*>(h));
}

void ScriptPointers::ReleaseString(const Value& P)
{
    if ((P.kind == ValueKind::Ptr && !P.address) || P.IsNilObject())
        return; // as freeing nil
    PointerTable& t = Table();
    QMutexLocker lock(&t.mutex);
    // A handle already released, or never issued, is refused; releasing it twice therefore raises
    // the second time.
    if (!t.strings.remove(HandleOf(P)))
        Refuse(QStringLiteral("ReleaseString"), QStringLiteral("RefString pointer"));
}

QString ScriptPointers::StringOf(const Value& P)
{
    PointerTable& t = Table();
    QMutexLocker lock(&t.mutex);
    auto it = t.strings.constFind(HandleOf(P));
    if (it == t.strings.constEnd())
        Refuse(QStringLiteral("String pointer"), QStringLiteral("RefString pointer"));
    return it.value();
}

int ScriptPointers::LiveStrings()
{
    PointerTable& t = Table();
    QMutexLocker lock(&t.mutex);
    return int(t.strings.size());
}

Value ScriptPointers::MakeMethod(const Value& ACode)
{
    const Routine* routine = nullptr;
    Value data = Value::Pointer(nullptr);
    PointerTable& t = Table();
    QMutexLocker lock(&t.mutex);
    if (ACode.kind == ValueKind::Proc && ACode.address) {
        routine = static_cast<const Routine*>(ACode.address);
    } else if (ACode.kind == ValueKind::Method && ACode.box) {
        routine = ACode.Method()->routine;
        data = ACode.Method()->self;
    } else {
        // A code handle from an earlier MakeMethod is accepted, so a TMethod's Code can be passed
        // back in.
        routine = t.code.value(HandleOf(ACode), nullptr);
        if (!routine)
            Refuse(QStringLiteral("MakeMethod"), QStringLiteral("routine"));
    }
    // The same routine always gets the same handle, so calling MakeMethod twice on @Proc gives
    // equal Code values. Code handles are never removed.
    quintptr h = t.codeHandles.value(routine, 0);
    if (!h) {
        h = t.NewHandle();
        t.code.insert(h, routine);
        t.codeHandles.insert(routine, h);
    }
    // The record's items are Code (the handle) and then Data (the object, or a nil pointer for a
    // plain routine).
    auto* record = new ListBox;
    record->items.push_back(Value::Pointer(reinterpret_cast<void*>(h)));
    record->items.push_back(std::move(data));
    return Value::Boxed(ValueKind::List, record);
}

bool ScriptPointers::IsCode(const Value& ACode)
{
    PointerTable& t = Table();
    QMutexLocker lock(&t.mutex);
    return t.code.contains(HandleOf(ACode));
}

} // namespace scriptargs
