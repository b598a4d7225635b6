// Copy-on-write of strings, arrays and sets.
#include "platform/pascal/Value.h"

namespace pascal {

// Returns a list box that v alone holds, ready to write. A non-list or nil value becomes a new
// empty list, and a box shared by more than one value is replaced by a private copy of its items.
ListBox* UniqueList(Value& v)
{
    if (v.kind != ValueKind::List || !v.box) {
        v = Value::Boxed(ValueKind::List, new ListBox);
        return v.List();
    }
    if (v.box->refCount > 1) {
        auto* copy = new ListBox;
        copy->items = v.List()->items;
        v = Value::Boxed(ValueKind::List, copy);
    }
    return v.List();
}

QString& UniqueStr(Value& v)
{
    // A Char becomes a one-character string, so Char 65 turns into "A". Any other non-string, or a
    // nil string, becomes an empty string.
    if (v.kind == ValueKind::Char) {
        v = Value::String(QString(QChar(char16_t(v.intValue))));
    } else if (v.kind != ValueKind::Str || !v.box) {
        v = Value::String(QString());
    } else if (v.box->refCount > 1) {
        v = Value::String(static_cast<StrBox*>(v.box)->text);
    }
    return static_cast<StrBox*>(v.box)->text;
}

SetBox* UniqueSet(Value& v)
{
    // Works the same way for sets: non-set or nil values get an empty set, and shared ones get a
    // copy of the bits.
    if (v.kind != ValueKind::Set || !v.box) {
        v = Value::Boxed(ValueKind::Set, new SetBox);
    } else if (v.box->refCount > 1) {
        auto* copy = new SetBox;
        copy->bits = v.Set()->bits;
        v = Value::Boxed(ValueKind::Set, copy);
    }
    return v.Set();
}

} // namespace pascal
