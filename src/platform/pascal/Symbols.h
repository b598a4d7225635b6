#pragma once
// Names visible to the checker: the host's import table, built-ins and script declarations.

#include "platform/pascal/Types.h"

#include <functional>

namespace pascal {

enum class SymKind : std::uint8_t { Var, Const, Type, Routines, HostVar, Namespace };

struct HostVariable
{
    QString name;
    Type* type = nullptr;
    std::function<Value()> get;
    std::function<void(const Value&)> set;
};

struct Symbol
{
    SymKind kind = SymKind::Var;
    Type* type = nullptr;
    Value constValue;   // constants
    int slot = 0;       // variables
    int level = 0;      // 0: global; else nesting level of the owning routine
    bool isRef = false; // var/out parameter: the slot holds a reference
    std::vector<Routine*> routines;
    HostVariable* hostVar = nullptr;
};

using SymbolTable = QHash<QString, Symbol>; // keys in lower case

} // namespace pascal
