/*
 * Keeps one process-wide table of named struct and array definitions, seeded with three built-in
 * types on first use. Registration takes the write lock and look-ups the read lock. Find returns
 * its own copy of a definition, so a later registration cannot change it under the caller.
 */
#include "platform/remoting/ComplexTypes.h"

#include <QHash>
#include <QReadWriteLock>

namespace remoting {

namespace {

struct Registry
{
    // Guards types: writers replace entries while readers look them up from any thread.
    QReadWriteLock lock;
    QHash<QString, ComplexTypeDef> types;

    Registry()
    {
        // DataParameterArray's element names the DataParameter struct by TypeName, so an element
        // is resolved through this same table.
        add({ComplexTypeDef::Array, QStringLiteral("StringArray"), {}, {QString(), rtUTF8String, {}}});
        add({ComplexTypeDef::Struct,
             QStringLiteral("DataParameter"),
             {{QStringLiteral("Name"), rtUTF8String, {}}, {QStringLiteral("Value"), rtVariant, {}}},
             {}});
        add({ComplexTypeDef::Array,
             QStringLiteral("DataParameterArray"),
             {},
             {QString(), rtStruct, QStringLiteral("DataParameter")}});
    }
    // insert replaces an existing definition of the same name, built-ins included; names are
    // compared with case.
    void add(const ComplexTypeDef& def) { types.insert(def.Name, def); }
};

// A function-local static is built once on the first call, even when several threads arrive
// together, so the built-in types exist before any registration or look-up.
Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void ComplexTypes::RegisterStruct(const QString& name, const QList<FieldDef>& fields)
{
    Registry& r = registry();
    QWriteLocker lock(&r.lock);
    r.add({ComplexTypeDef::Struct, name, fields, {}});
}

void ComplexTypes::RegisterArray(const QString& name, TRODataType elementType, const QString& elementTypeName)
{
    Registry& r = registry();
    QWriteLocker lock(&r.lock);
    r.add({ComplexTypeDef::Array, name, {}, {QString(), elementType, elementTypeName}});
}

std::optional<ComplexTypeDef> ComplexTypes::Find(const QString& name)
{
    Registry& r = registry();
    QReadLocker lock(&r.lock);
    auto it = r.types.constFind(name);
    if (it == r.types.constEnd())
        return std::nullopt;
    return *it;
}

bool ComplexTypes::IsRegistered(const QString& name)
{
    return Find(name).has_value();
}

} // namespace remoting
