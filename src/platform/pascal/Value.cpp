// Copy-on-write of strings, arrays and sets.
#include "platform/pascal/Value.h"

namespace pascal {

ListBox* uniqueList(Value& v)
{
    if (v.kind != ValueKind::List || !v.box) {
        v = Value::heap(ValueKind::List, new ListBox);
        return v.list();
    }
    if (v.box->refCount > 1) {
        auto* copy = new ListBox;
        copy->items = v.list()->items;
        v = Value::heap(ValueKind::List, copy);
    }
    return v.list();
}

QString& uniqueStr(Value& v)
{
    if (v.kind == ValueKind::Char) {
        v = Value::string(QString(QChar(char16_t(v.intValue))));
    } else if (v.kind != ValueKind::Str || !v.box) {
        v = Value::string(QString());
    } else if (v.box->refCount > 1) {
        v = Value::string(static_cast<StrBox*>(v.box)->text);
    }
    return static_cast<StrBox*>(v.box)->text;
}

SetBox* uniqueSet(Value& v)
{
    if (v.kind != ValueKind::Set || !v.box) {
        v = Value::heap(ValueKind::Set, new SetBox);
    } else if (v.box->refCount > 1) {
        auto* copy = new SetBox;
        copy->bits = v.set()->bits;
        v = Value::heap(ValueKind::Set, copy);
    }
    return v.set();
}

} // namespace pascal
