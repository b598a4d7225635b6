#include "platform/pascal/Value.h"

namespace pascal {

ListBox* uniqueList(Value& v)
{
    if (v.t != VT::List || !v.h) {
        v = Value::heap(VT::List, new ListBox);
        return v.list();
    }
    if (v.h->rc > 1) {
        auto* copy = new ListBox;
        copy->v = v.list()->v;
        v = Value::heap(VT::List, copy);
    }
    return v.list();
}

QString& uniqueStr(Value& v)
{
    if (v.t == VT::Char) {
        v = Value::string(QString(QChar(char16_t(v.i))));
    } else if (v.t != VT::Str || !v.h) {
        v = Value::string(QString());
    } else if (v.h->rc > 1) {
        v = Value::string(static_cast<StrBox*>(v.h)->s);
    }
    return static_cast<StrBox*>(v.h)->s;
}

SetBox* uniqueSet(Value& v)
{
    if (v.t != VT::Set || !v.h) {
        v = Value::heap(VT::Set, new SetBox);
    } else if (v.h->rc > 1) {
        auto* copy = new SetBox;
        copy->bits = v.set()->bits;
        v = Value::heap(VT::Set, copy);
    }
    return v.set();
}

} // namespace pascal
