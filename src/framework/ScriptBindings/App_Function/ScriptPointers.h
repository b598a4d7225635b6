#pragma once
// The checked pointers that RefString and MakeMethod hand to scripts: numbers from a table,
// never addresses, and never reused, so a released or made-up pointer is refused.

#include "platform/pascal/Value.h"

#include <QString>

namespace scriptargs {

class ScriptPointers
{
public:
    static pascal::Value RefString(const QString& S);
    // Raises EInvalidPointer for a pointer that is no live RefString handle; nil is ignored.
    static void ReleaseString(const pascal::Value& P);
    // The text of a live RefString handle (EInvalidPointer otherwise).
    static QString StringOf(const pascal::Value& P);
    // TMethod for a routine (@Proc) or a method value (@Obj.Method): Code is a code handle,
    // Data the object (nil for a plain routine). A made-up or released pointer raises.
    static pascal::Value MakeMethod(const pascal::Value& ACode);
    // True for a code handle MakeMethod gave.
    static bool IsCode(const pascal::Value& ACode);
    static int LiveStrings();
};

} // namespace scriptargs
