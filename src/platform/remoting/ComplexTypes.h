#pragma once
// Registry of the complex types that travel by name: structs with typed fields and arrays
// with a typed element. "StringArray", "DataParameter" and "DataParameterArray" are built in;
// other libraries (data access) register theirs at start-up, before the first call.
// Thread-safe.

#include "platform/remoting/Types.h"

#include <optional>

namespace remoting {

struct FieldDef
{
    QString Name;
    TRODataType DataType = rtVariant;
    QString TypeName; // for complex fields
};

struct ComplexTypeDef
{
    enum Kind { Struct, Array } TypeKind = Struct;
    QString Name;
    QList<FieldDef> Fields; // Struct
    FieldDef Element;       // Array (its Name is unused)
};

class ComplexTypes
{
public:
    // Registering a name again replaces the definition.
    static void RegisterStruct(const QString& name, const QList<FieldDef>& fields);
    static void RegisterArray(const QString& name, TRODataType elementType,
                              const QString& elementTypeName = {});
    static std::optional<ComplexTypeDef> Find(const QString& name);
    static bool IsRegistered(const QString& name);
};

} // namespace remoting
